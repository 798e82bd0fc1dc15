// The program's one clock: every "now" and "today" is read here, so that a
// test can fix the instant (and move it) instead of racing the real one.
#pragma once

#include <chrono>
#include <ctime>

namespace rr {

using ClockTime = std::chrono::system_clock::time_point;

// The system clock, unless a test has fixed it.
ClockTime clock_now();
std::time_t clock_time_t();

// For tests: from now on clock_now() answers t, until moved or reset.
void set_clock(ClockTime t);
// The local instant y-mo-d h:mi:s (as the system's time zone reads it).
void set_clock_local(int year, int month, int day, int hour = 12, int minute = 0, int second = 0);
// Moves a fixed clock on by d (a clock that is not fixed is fixed at its
// current reading first).
void advance_clock(std::chrono::microseconds d);
// Back to the system clock.
void reset_clock();
bool clock_is_fixed();

// The environment variable a test sets to start a child program with its
// clock fixed at that many microseconds since the epoch. Read only in a build
// with the tests; the program of a build without them never looks at it.
inline constexpr const char* TEST_CLOCK_ENV = "RR_TEST_CLOCK_US";
// Microseconds since the epoch of clock_now(), as that variable takes them.
long long clock_epoch_us();

}  // namespace rr
