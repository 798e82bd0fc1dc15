// Lodgify as a source of the engine: its description (the X-ApiKey header,
// its envelopes, its texts) and the requests to its API. No store and no
// shared state: safe to call from a worker thread.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sources/source.h"

namespace rr {

class Store;

inline constexpr const char* NO_KEY = "Inserisci la API Key Lodgify";
inline constexpr const char* NO_ENDPOINT = "Nessun endpoint Lodgify ha risposto.";
inline constexpr std::chrono::seconds LODGIFY_TIMEOUT{30};

// What a request needs from the tab's fields. Tests shorten the time-out and
// the size limit.
struct LodgifyConnection {
    std::string key;   // trimmed before use
    std::string base;  // trimmed, default when empty, trailing "/" removed
    std::chrono::milliseconds timeout = LODGIFY_TIMEOUT;
    std::size_t max_body = net::MAX_BODY;
    // Stops a request under way when set (the window's "Annulla").
    const std::atomic<bool>* abort = nullptr;
};

using Query = SourceQuery;

const SourceDescription& lodgify_source();

// Appends one entry to the Lodgify log with the local time; the message is
// cut to its first 2000 characters.
void lodgify_log(Store& s, const std::string& level, const std::string& message);

std::string lodgify_base(std::string_view base_field);
// Base, one "/", the path without its leading "/", then the query if any.
std::string lodgify_url(std::string_view base_field, std::string_view path, const Query& params);

// Decoded answer (an empty object for a blank body). Throws SourceError
// whose what() is the Italian text; the key never appears in it.
// status (when given): the answer's HTTP status, 0 when none came.
Json lodgify_request(const LodgifyConnection& c, std::string_view path, const Query& params = {},
                     std::optional<std::chrono::milliseconds> timeout = std::nullopt,
                     long* status = nullptr);

// The records of an answer, whatever its envelope. Never fails.
Json lodgify_items(const Json& data);

using EndpointAnswer = SourceAnswer;

// The first path that answers. Fails with NO_ENDPOINT, first_failure (what
// failed before, when given) and the last four "{path}: {error}" lines;
// stops between paths once c.abort is set.
EndpointAnswer lodgify_try_endpoints(const LodgifyConnection& c,
                                     const std::vector<std::string>& paths,
                                     const Query& params = {},
                                     const std::string& first_failure = {});

// Every occurrence of a non-empty secret replaced by "***".
std::string lodgify_redact(std::string text, std::string_view secret);

}  // namespace rr
