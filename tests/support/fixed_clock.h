// A fixture's first member: its tests run at a fixed instant (mid-morning,
// mid-month, far from a change of day, month, year or summer time) unless a
// test sets its own, so what "today" shows never moves under a test. The
// clock goes back to the real one after every test.
#pragma once

#include "base/clock.h"

namespace rr::test {

struct FixedClock {
    static constexpr int YEAR = 2026, MONTH = 6, DAY = 10;
    FixedClock() { set_clock_local(YEAR, MONTH, DAY, 10, 0, 0); }
};

}  // namespace rr::test
