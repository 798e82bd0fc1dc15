#include <gtest/gtest.h>

#include "base/dates.h"

namespace rr {
namespace {

struct DueCase {
    const char* falls;
    const char* due;
};

class DueWorkingDay : public ::testing::TestWithParam<DueCase> {};

TEST_P(DueWorkingDay, MovesToTheNextWorkingDay) {
    const DueCase& c = GetParam();
    EXPECT_EQ(iso_date(due_working_day(*parse_date(c.falls))), c.due) << c.falls;
}

INSTANTIATE_TEST_SUITE_P(
    Days, DueWorkingDay,
    ::testing::Values(
        // Weekdays stay.
        DueCase{"2025-06-16", "2025-06-16"}, DueCase{"2026-03-16", "2026-03-16"},
        DueCase{"2027-03-16", "2027-03-16"},
        // The certification date and F24 16ths on weekends.
        DueCase{"2025-03-16", "2025-03-17"}, DueCase{"2024-03-16", "2024-03-18"},
        DueCase{"2026-08-16", "2026-08-17"}, DueCase{"2023-12-16", "2023-12-18"},
        // Easter Mondays: a 16th on one, and a Sunday 16th just before one.
        DueCase{"2001-04-16", "2001-04-17"}, DueCase{"2028-04-16", "2028-04-18"},
        DueCase{"2019-04-22", "2019-04-23"}, DueCase{"2024-04-01", "2024-04-02"},
        DueCase{"2025-04-21", "2025-04-22"}, DueCase{"2026-04-06", "2026-04-07"},
        DueCase{"2027-03-29", "2027-03-30"}, DueCase{"2038-04-26", "2038-04-27"},
        // The Tuesday after Easter and Easter Saturday are working days, and
        // Good Friday is no national holiday.
        DueCase{"2025-04-22", "2025-04-22"}, DueCase{"2025-04-18", "2025-04-18"},
        // The fixed holidays, alone and next to weekends.
        DueCase{"2025-01-06", "2025-01-07"}, DueCase{"2022-01-01", "2022-01-03"},
        DueCase{"2025-04-25", "2025-04-28"}, DueCase{"2025-05-01", "2025-05-02"},
        DueCase{"2024-06-02", "2024-06-03"}, DueCase{"2025-08-15", "2025-08-18"},
        DueCase{"2025-11-01", "2025-11-03"}, DueCase{"2024-12-08", "2024-12-09"},
        DueCase{"2022-12-24", "2022-12-27"}, DueCase{"2025-12-25", "2025-12-29"},
        DueCase{"2020-12-31", "2020-12-31"}));

}  // namespace
}  // namespace rr
