#include "base/clock.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace rr {

namespace {

using std::chrono::microseconds;
using std::chrono::system_clock;

// Microseconds since the epoch of the fixed instant; fixed_ says whether
// one is set. Atomics: background tasks read the clock while a test moves it.
std::atomic<bool> fixed_{false};
std::atomic<std::int64_t> fixed_us_{0};

#ifdef RR_TEST_HOOKS
// A child started by a test runs at the test's instant.
[[maybe_unused]] const bool from_env = [] {
    const char* v = std::getenv(TEST_CLOCK_ENV);
    if (!v || !*v) return false;
    try {
        fixed_us_.store(std::stoll(v));
        fixed_.store(true);
    } catch (...) {
        return false;
    }
    return true;
}();
#endif

}  // namespace

ClockTime clock_now() {
    if (!fixed_.load(std::memory_order_acquire)) return system_clock::now();
    return ClockTime(std::chrono::duration_cast<system_clock::duration>(
        microseconds(fixed_us_.load(std::memory_order_acquire))));
}

std::time_t clock_time_t() { return system_clock::to_time_t(clock_now()); }

long long clock_epoch_us() {
    return std::chrono::duration_cast<microseconds>(clock_now().time_since_epoch()).count();
}

void set_clock(ClockTime t) {
    fixed_us_.store(std::chrono::duration_cast<microseconds>(t.time_since_epoch()).count(),
                    std::memory_order_release);
    fixed_.store(true, std::memory_order_release);
}

void set_clock_local(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;  // the zone's own rule for that day
    set_clock(system_clock::from_time_t(std::mktime(&tm)));
}

void advance_clock(std::chrono::microseconds d) { set_clock(clock_now() + d); }

void reset_clock() { fixed_.store(false, std::memory_order_release); }

bool clock_is_fixed() { return fixed_.load(std::memory_order_acquire); }

}  // namespace rr
