#include "sources/retry.h"

#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>

#include "base/text.h"
#include "sources/source.h"

namespace rr {

namespace {

std::mutex waiter_mu;
SourceWaiter& waiter() {
    static SourceWaiter w;
    return w;
}

// "Sun, 06 Nov 1994 08:49:37 GMT" (the one form HTTP senders must use).
std::optional<ClockTime> http_date(std::string_view text) {
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char wd[4] = {}, mon[4] = {}, zone[4] = {};
    int day = 0, year = 0, h = 0, mi = 0, sec = 0;
    std::string s(text);
    if (std::sscanf(s.c_str(), "%3s, %d %3s %d %d:%d:%d %3s", wd, &day, mon, &year, &h, &mi, &sec,
                    zone) != 8)
        return std::nullopt;
    if (std::string(zone) != "GMT") return std::nullopt;
    int m = -1;
    for (int i = 0; i < 12; ++i)
        if (std::string(mon) == months[i]) m = i;
    if (m < 0 || day < 1 || day > 31 || h > 23 || mi > 59 || sec > 60 || year < 1970)
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = m;
    tm.tm_mday = day;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = sec;
    return std::chrono::system_clock::from_time_t(timegm(&tm));
}

bool retried_server_failure(const std::exception& e) {
    if (dynamic_cast<const SourceDropped*>(&e)) return true;
    long status = source_failure_status(e);
    return status >= 500 && status <= 599;
}

}  // namespace

bool source_retried_failure(const std::exception& e) {
    return retried_server_failure(e) || source_failure_status(e) == 429;
}

bool source_wait(std::chrono::milliseconds d, const std::atomic<bool>* cancel) {
    SourceWaiter w;
    {
        std::lock_guard<std::mutex> lock(waiter_mu);
        w = waiter();
    }
    if (w) return w(d, cancel);
    // Short steps, so that "Annulla" is seen at once.
    constexpr std::chrono::milliseconds step{20};
    auto end = std::chrono::steady_clock::now() + d;
    while (true) {
        if (cancel && cancel->load()) return false;
        auto now = std::chrono::steady_clock::now();
        if (now >= end) return true;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(step, end - now));
    }
}

void set_source_waiter(SourceWaiter w) {
    std::lock_guard<std::mutex> lock(waiter_mu);
    waiter() = std::move(w);
}

std::optional<std::chrono::milliseconds> retry_after_wait(std::string_view value, ClockTime now) {
    std::string text = trim(std::string(value));
    if (text.empty()) return std::nullopt;
    std::chrono::milliseconds wait{0};
    bool digits = text.find_first_not_of("0123456789") == std::string::npos;
    if (digits) {
        // More digits than any wait worth having: the cap.
        if (text.size() > 6) return SOURCE_RETRY_AFTER_CAP;
        wait = std::chrono::seconds(std::stol(text));
    } else if (auto at = http_date(text)) {
        wait = std::chrono::duration_cast<std::chrono::milliseconds>(*at - now);
        if (wait.count() < 0) wait = std::chrono::milliseconds(0);
    } else {
        return std::nullopt;
    }
    return std::min<std::chrono::milliseconds>(wait, SOURCE_RETRY_AFTER_CAP);
}

long source_failure_status(const std::exception& e) {
    if (auto* h = dynamic_cast<const SourceHttpError*>(&e)) return h->status();
    return 0;
}

bool source_refused_as_unknown(const std::exception& e) {
    long status = source_failure_status(e);
    return status == 400 || status == 404 || status == 405;
}

std::string source_failure_reason(const std::exception& e) {
    if (long status = source_failure_status(e)) return "HTTP " + std::to_string(status);
    if (dynamic_cast<const SourceDropped*>(&e)) return "connessione interrotta";
    if (dynamic_cast<const SourceTimeout*>(&e)) return "tempo scaduto";
    std::string text = e.what();
    return text.substr(0, text.find('\n'));
}

SourceRetries::SourceRetries(const std::atomic<bool>* cancel, std::chrono::milliseconds limit)
    : cancel_(cancel), deadline_(std::chrono::steady_clock::now() + limit) {}

Json SourceRetries::ask(const std::function<Json()>& request) {
    Json out;
    run([&] { out = request(); });
    return out;
}

std::string SourceRetries::ask_text(const std::function<std::string()>& request) {
    std::string out;
    run([&] { out = request(); });
    return out;
}

void SourceRetries::run(const std::function<void()>& request) {
    int server_tries = 0, rate_tries = 0;
    std::chrono::milliseconds next_wait = SOURCE_FIRST_WAIT;
    while (true) {
        if (cancel_ && cancel_->load()) throw SourceCancelled();
        try {
            request();
            return;
        } catch (const SourceCancelled&) {
            throw;
        } catch (const SourceError& e) {
            std::chrono::milliseconds wait{0};
            if (source_failure_status(e) == 429) {
                if (++rate_tries > SOURCE_RATE_RETRIES) throw;
                auto* h = dynamic_cast<const SourceHttpError*>(&e);
                std::optional<std::chrono::milliseconds> asked =
                    retry_after_wait(h->retry_after(), clock_now());
                wait = asked
                           ? *asked
                           : std::min<std::chrono::milliseconds>(next_wait, SOURCE_RETRY_AFTER_CAP);
                if (!asked) next_wait *= 2;
            } else if (retried_server_failure(e)) {
                if (++server_tries > SOURCE_SERVER_RETRIES) throw;
                wait = next_wait;
                next_wait *= 2;
            } else {
                throw;
            }
            // An "Annulla" that stopped the request under way shows here too.
            if (cancel_ && cancel_->load()) throw SourceCancelled();
            if (std::chrono::steady_clock::now() + wait > deadline_) throw;
            if (!source_wait(wait, cancel_)) throw SourceCancelled();
        }
    }
}

std::string source_incomplete_text(std::size_t read, std::optional<std::size_t> total,
                                   std::size_t page, std::string_view reason) {
    std::string text = "Sincronizzazione incompleta: letti " + std::to_string(read);
    if (total) text += " di " + std::to_string(*total);
    return text + " record (pagina " + std::to_string(page) + ": " + std::string(reason) + ").";
}

}  // namespace rr
