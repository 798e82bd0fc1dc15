// Asking a service again when it says so: a rate limit (429) is waited out
// as its Retry-After says, a server error (5xx) or a broken connection is
// asked again after growing waits. Every wait goes through one waiter that
// "Annulla" ends at once and that a test can replace.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "net/json.h"

namespace rr {

// A 5xx or a broken connection: asked again this many times, after 1, 2, 4 s.
inline constexpr int SOURCE_SERVER_RETRIES = 3;
inline constexpr std::chrono::milliseconds SOURCE_FIRST_WAIT{1000};
// A 429: asked again this many times, each wait at most the cap.
inline constexpr int SOURCE_RATE_RETRIES = 5;
inline constexpr std::chrono::seconds SOURCE_RETRY_AFTER_CAP{60};
// The whole of one run's reading, waits included: a wait that would end
// past it is not begun.
inline constexpr std::chrono::seconds SOURCE_RUN_LIMIT{900};

// Waits d unless cancel is set meanwhile: false when it was (at once).
using SourceWaiter =
    std::function<bool(std::chrono::milliseconds d, const std::atomic<bool>* cancel)>;
bool source_wait(std::chrono::milliseconds d, const std::atomic<bool>* cancel);
// Every later wait goes through w; an empty one puts the real wait back.
void set_source_waiter(SourceWaiter w);

// The wait a Retry-After value asks for (delta-seconds or an HTTP date, read
// against now), capped; nothing when the text is neither.
std::optional<std::chrono::milliseconds> retry_after_wait(std::string_view value, ClockTime now);

// The HTTP status of a failure of source_request, 0 when it had none.
long source_failure_status(const std::exception& e);
// The documented request refused as unknown to the service (400, 404, 405):
// the only failure after which an older form of the request is tried.
bool source_refused_as_unknown(const std::exception& e);
// A rate limit, a server error or a broken connection: a failure the
// retries were for, which still stood after them.
bool source_retried_failure(const std::exception& e);
// "HTTP 429", "connessione interrotta", "tempo scaduto" or the failure's
// first line: what stopped a page, for the incomplete run's text.
std::string source_failure_reason(const std::exception& e);

// One run's requests, each asked again as the failure allows, within the
// run's limit. Throws the last failure when no more tries are left, and
// SourceCancelled when cancel is set before a try or during a wait.
class SourceRetries {
  public:
    explicit SourceRetries(const std::atomic<bool>* cancel = nullptr,
                           std::chrono::milliseconds limit = SOURCE_RUN_LIMIT);
    Json ask(const std::function<Json()>& request);
    // The same for an answer kept as its bytes (source_fetch).
    std::string ask_text(const std::function<std::string()>& request);

  private:
    // Runs request until it returns, or throws as ask says.
    void run(const std::function<void()>& request);

    const std::atomic<bool>* cancel_;
    std::chrono::steady_clock::time_point deadline_;
};

// A run that could not read every page: what it read so far (each record
// whole) and the text to show, "Sincronizzazione incompleta: letti N di M
// record (pagina P: HTTP 429)." (without "di M" when the service gave no
// count).
std::string source_incomplete_text(std::size_t read, std::optional<std::size_t> total,
                                   std::size_t page, std::string_view reason);

}  // namespace rr
