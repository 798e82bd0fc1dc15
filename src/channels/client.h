// Requests to the five channel-manager APIs: headers per provider, the
// address with its query, the endpoints tried in turn, and the readers of
// lists and values out of any answer. No store and no shared state: the
// network functions may run on a worker thread; they check the cancel flag
// before every request.
#pragma once

#include <atomic>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/dates.h"
#include "channels/config.h"
#include "sources/source.h"

namespace rr {

inline constexpr const char* CHANNEL_NO_ENDPOINT = "Nessun endpoint disponibile.";

using ChannelError = SourceError;
using ChannelCancelled = SourceCancelled;
using ChannelProgress = SourceProgress;
using ChannelQuery = SourceQuery;

// What a page shows while a provider's task runs: "{what} {provider}...",
// what being one of these.
inline constexpr const char* CHANNEL_STEP_TEST = "Verifica connessione";
inline constexpr const char* CHANNEL_STEP_PROPERTIES = "Importazione immobili";
inline constexpr const char* CHANNEL_STEP_SYNC = "Sincronizzazione";
inline constexpr const char* CHANNEL_STEP_AUTO = "Sincronizzazione automatica";
std::string channel_progress_text(std::string_view what, std::string_view provider);
// A request's line as the start-up run shows it.
std::string channel_auto_step_text(std::string_view step);

// "Inserisci le credenziali API per {provider}".
std::string channel_no_key_text(std::string_view provider);

// The provider as a source of the engine: the provider's documented
// authentication header alone; its paths and envelopes. An unknown provider
// has no paths.
const SourceDescription& channel_source(std::string_view provider);
SourceConnection channel_source_connection(const ChannelConnection& c);

// Base, path, then "?" (or "&" when the address already holds one) and the
// form-encoded parameters.
std::string channel_url(std::string_view base, std::string_view path, const ChannelQuery& params);

// One GET, and the one place where every request of a provider gets its
// headers: the access token obtained first (client credentials; a Beds24
// refresh token), renewed once when the service refuses it. Throws
// ChannelError: the credentials message for an empty key,
// "HTTP {code}: {first 700 characters}", the transport's text, or the JSON
// reader's text for a body that is not JSON. Credentials never appear in it.
// status (when given): the last answer's HTTP status, 0 when none came.
Json channel_request(const ChannelConnection& c, std::string_view path,
                     const ChannelQuery& params = {}, long* status = nullptr);

// What a refusal means when a service has moved on from a form the program
// sends (Smoobu's plain key after 2026-09-25, Guesty's reservations list
// after 2027-03-01, Octorate's OAuth): the Italian text that says so and
// where to look; empty when the status says nothing of the kind.
std::string channel_refusal_text(std::string_view provider, std::string_view path, long status,
                                 const Date& today);

// The provider's paths for "properties" or "bookings", in the order tried;
// empty for an unknown provider or kind.
std::vector<std::string> channel_endpoints(std::string_view provider, std::string_view kind);

using ChannelAnswer = SourceAnswer;

// The first endpoint that answers. Fails with CHANNEL_NO_ENDPOINT followed by
// the last "{path}: {error}" lines (with at most two paths, all of them);
// throws ChannelCancelled when cancel is set before a request.
ChannelAnswer channel_try(const ChannelConnection& c, std::string_view kind,
                          const ChannelQuery& params, std::atomic<bool>& cancel,
                          const ChannelProgress& progress = {},
                          const std::string& first_failure = {});

// The records of an answer (a copy), possibly none. Never fails.
Json channel_items(const Json& data);

// The value a dotted path leads to, or nullptr. Points into obj.
const Json* channel_at(const Json& obj, std::string_view path);
// Neither absent, null nor the empty text: 0, false, [] and {} are values.
bool channel_found(const Json* v);
// The first value found along the paths, else def.
Json channel_pick(const Json& obj, std::initializer_list<std::string_view> paths,
                  const Json& def = nullptr);

// Network part of the connection test: the path that answered (throws).
std::string channel_probe(const ChannelConnection& c, std::atomic<bool>& cancel,
                          const ChannelProgress& progress = {});
// Store part: logs the outcome of a probe and gives the box to show. error is
// the failure's text (already free of credentials), or empty on success.
Notice channel_test_result(Store& s, const ChannelConnection& c, const std::string& path,
                           const std::string& error);
// The whole test as the button runs it: save quietly, the stored token in,
// probe, a new token kept, log, box.
Notice channel_test(Store& s, const ChannelFields& f,
                    const CredentialVault& vault = CredentialVault());

}  // namespace rr
