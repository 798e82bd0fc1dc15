// The one engine behind every booking source: what tells one source from
// another (a SourceDescription), and the request, the endpoint tries, the
// reading of an answer's records, the property labels and the log that all
// of them share. No shared state: the network functions may run on a worker
// thread; they check the cancel flag before every request.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/http.h"
#include "net/json.h"

namespace rr {

class Store;

// The transport's own text: a request stopped under way reads the same.
inline constexpr const char* SOURCE_CANCELLED = net::CANCELLED;
inline constexpr std::size_t SOURCE_LOG_LIMIT = 2000;
// "{path}: {error}" lines kept for the text of a fall-back that failed.
inline constexpr std::size_t SOURCE_FAILURES_KEPT = 4;

// A failure of a source; what() is the Italian text to log and show, free of
// credentials.
class SourceError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
// The server did not answer in time.
class SourceTimeout : public SourceError {
  public:
    using SourceError::SourceError;
};

// Time-outs in a row after which a run tries no further path or style: a
// stalled server is not waited for once per path.
inline constexpr int SOURCE_TIMEOUTS_IN_A_ROW = 2;
class SourceTimeouts {
  public:
    // After a failed try: at the second time-out in a row throws
    // SourceTimeout with the time-out's own text.
    void failed(const std::exception& e);
    // After a try that had an answer.
    void answered() { row_ = 0; }

  private:
    int row_ = 0;
};

// The service answered outside 2xx.
class SourceHttpError : public SourceError {
  public:
    SourceHttpError(const std::string& text, long status, std::string retry_after,
                    std::string location = {})
        : SourceError(text),
          status_(status),
          retry_after_(std::move(retry_after)),
          location_(std::move(location)) {}
    long status() const { return status_; }
    // Its Retry-After header as sent, empty when none.
    const std::string& retry_after() const { return retry_after_; }
    // Where a redirect (3xx) pointed, empty when it named nowhere.
    const std::string& location() const { return location_; }

  private:
    long status_;
    std::string retry_after_;
    std::string location_;
};
// The connection broke before a whole answer came.
class SourceDropped : public SourceError {
  public:
    using SourceError::SourceError;
};

// The user pressed "Annulla".
class SourceCancelled : public SourceError {
  public:
    SourceCancelled() : SourceError(SOURCE_CANCELLED) {}
};

// Called before each request with a short Italian text of what happens.
using SourceProgress = std::function<void(const std::string& step)>;

// Query entries in order; an array value gives one pair per element, a null
// value or one whose text form is empty is left out.
using SourceQuery = std::vector<std::pair<std::string, Json>>;

// What one request needs: credentials trimmed, the base without trailing "/".
struct SourceConnection {
    std::string key, secret, account, base;
    std::chrono::milliseconds timeout{30000};
    // The whole of one request, however its answer trickles in.
    std::chrono::milliseconds total_timeout = net::REQUEST_LIMIT;
    std::size_t max_body = net::MAX_BODY;
    // Stops a request under way when set (the window's "Annulla").
    const std::atomic<bool>* abort = nullptr;
};

// One source as the engine sees it. Paging, token endpoints and the like
// belong here too when a source needs them.
struct SourceDescription {
    std::string name;         // "Lodgify", "Smoobu"...: the bookings' external_source
    std::string title;        // the title of its boxes
    std::string missing_key;  // the failure of a request without a key; empty: none needed
    std::string no_endpoint;  // first line when no path of a fall-back answered
    // The one authentication header, after Accept and User-Agent: the key
    // (or the access token in its place), after "Bearer " when bearer. No
    // header when empty.
    std::string auth_header;
    bool auth_bearer = false;
    std::vector<std::string> property_paths, booking_paths;
    // The members that may hold an answer's records, in order; inner_keys
    // those of an object found there (empty: the same keys, at any depth).
    std::vector<std::string> list_keys, inner_keys;
    // A failed status reads "HTTP {code}: {body}" with this many characters of
    // the body; 0 keeps the transport's own text.
    std::size_t error_body_chars = 0;
    bool blank_is_empty = false;  // a blank answer is an empty object
    // The tables of the log and of the mapping of remote properties to
    // apartments (with the mapping's id and name columns); by_provider: the
    // tables are shared, keyed by a provider column holding the name.
    std::string log_table, mapping_table, mapping_id, mapping_name;
    // The stored copy of the remote properties, and its id column.
    std::string properties_table, properties_id;
    bool by_provider = false;
    // A remote property's name is read back from its label up to the last
    // SOURCE_ID_MARK (true) or the first.
    bool label_cut_last = true;
};

// A date as a source writes it: its first ten characters, rewritten as
// year-month-day when parse_date reads them, else kept as they are.
std::string source_date_text(const std::string& value);

// "cancel", "deleted", "declined" or "rejected" in a booking's status, any
// case.
bool source_status_cancelled(std::string_view status);

// A base address as typed: trimmed, without trailing "/".
std::string source_base(std::string_view field);

// Base, then one "/" and the path without its leading "/" (when there is a
// path), then "?" (or "&" when the address holds one already) and the
// form-encoded query.
std::string source_url(std::string_view base, std::string_view path, const SourceQuery& params);

// Every occurrence of the key and of the secret replaced by "***".
std::string source_redact(std::string text, const SourceConnection& c);

// What one request sends beyond the description's GET: another Accept,
// headers of its own after the authentication ones (which a token endpoint
// does without), a form POST in place of the GET.
struct SourceCall {
    std::string accept = "application/json";
    net::Headers headers;
    bool authenticated = true;
    const net::Form* form = nullptr;  // the body of a POST; never in the address
};

// One request to a whole address, its answer's bytes as they came. The same
// failures as source_request but the JSON reader's.
std::string source_fetch(const SourceDescription& d, const SourceConnection& c,
                         const std::string& url, const SourceCall& call = {},
                         long* status = nullptr);

// One GET, decoded. Throws SourceError: the missing-key text, the status and
// body, the transport's text or the JSON reader's text; never a credential.
// status (when given) gets the HTTP status of the answer, 0 when none came.
Json source_request(const SourceDescription& d, const SourceConnection& c, std::string_view path,
                    const SourceQuery& params = {}, long* status = nullptr);

// "{source}: richiesta {path}".
std::string source_request_text(std::string_view source, std::string_view path);

struct SourceAnswer {
    Json data;
    std::string path;
};
// "{path}: {error}", a line of the text of a fall-back that failed.
std::string source_failure_line(std::string_view path, const std::exception& e);
// The text of a fall-back that failed: first_line, first_failure (unless
// empty or one of last), then the last lines.
std::string source_failures_text(std::string_view first_line, const std::string& first_failure,
                                 const std::deque<std::string>& last);

// The first of paths that answers. Fails with no_endpoint, first_failure
// (the line of what was tried before these paths, when given) and the last
// "{path}: {error}" lines, or with the time-out alone after
// SOURCE_TIMEOUTS_IN_A_ROW; throws SourceCancelled when cancel is set before
// a request.
SourceAnswer source_try(const SourceDescription& d, const SourceConnection& c,
                        const std::vector<std::string>& paths, const SourceQuery& params,
                        const std::atomic<bool>* cancel = nullptr,
                        const SourceProgress& progress = {}, const std::string& first_failure = {});
// The same with each request sent by fetch (a source whose requests carry
// more than the description's headers, such as an access token).
using SourceFetch = std::function<Json(std::string_view path, const SourceQuery& params)>;
SourceAnswer source_try(const SourceDescription& d, const std::vector<std::string>& paths,
                        const SourceQuery& params, const SourceFetch& fetch,
                        const std::atomic<bool>* cancel = nullptr,
                        const SourceProgress& progress = {}, const std::string& first_failure = {});

// The records of an answer, whatever its envelope. Never fails.
Json source_items(const SourceDescription& d, const Json& data);

// "{name}  [ID {id}]", and the name read back from such a label.
inline constexpr const char* SOURCE_ID_MARK = "  [ID ";
std::string source_label(std::string_view name, std::string_view id);
std::string source_label_name(const SourceDescription& d, std::string_view label);

// Remote property id to apartment id.
std::map<std::string, std::int64_t> source_mapping(Store& s, const SourceDescription& d);
// Associates the remote property with the apartment, replacing the
// apartment's earlier one: one remote property per apartment and one
// apartment per remote property. False, writing nothing, when another
// apartment has it.
bool source_save_mapping(Store& s, const SourceDescription& d, std::int64_t pid,
                         const std::string& remote_id, const std::string& remote_name);

// One log entry with the local time; the message is cut to its first 2000
// characters.
void source_log(Store& s, const SourceDescription& d, const std::string& level,
                const std::string& message);
struct SourceLogEntry {
    std::string created_at, level, message;
    bool operator==(const SourceLogEntry&) const = default;
};
// The newest entries first.
std::vector<SourceLogEntry> source_log_entries(Store& s, const SourceDescription& d,
                                               std::size_t limit);

// The same where the store itself may be failing: the caller still has the
// text.
void source_log_quietly(Store& s, const SourceDescription& d, const std::string& level,
                        const std::string& message);

}  // namespace rr
