// Every test starts and ends on the real clock, whatever instant the test
// before it fixed: a fixed clock never leaks into the next test of the same
// process (as when a whole program runs without ctest).
#include <gtest/gtest.h>

#include "base/clock.h"

namespace {

class ResetClock : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { rr::reset_clock(); }
    void OnTestEnd(const ::testing::TestInfo&) override { rr::reset_clock(); }
};

// Registered before main runs, for every test program that links this file.
[[maybe_unused]] const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetClock);
    return true;
}();

}  // namespace
