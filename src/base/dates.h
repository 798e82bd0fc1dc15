// Calendar days as the program reads and writes them, and the local clock.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/value.h"

namespace rr {

struct Date {
    int year = 0;
    int month = 0;
    int day = 0;
    // Days since 1970-01-01.
    std::int64_t serial() const;
    auto operator<=>(const Date&) const = default;
};

// The day that many days after 1970-01-01, kept within 0001-01-01 and
// 9999-12-31 so that a count typed too large stays a date.
Date date_of_serial(std::int64_t serial);
// The day n days after d (before, for a negative n).
Date add_days(const Date& d, std::int64_t n);

// Days of a month (31 for a month outside 1..12).
int days_in_month(int year, int month);
// The day a tax payment falling on d is due: d itself on a working day,
// else the next day that is neither a Saturday, a Sunday nor a national
// holiday (1/1, 6/1, Easter Monday, 25/4, 1/5, 2/6, 15/8, 1/11, 8/12, 25/12,
// 26/12), as the payment terms move under art. 18 D.Lgs. 241/1997 and
// art. 6 c. 8 D.L. 330/1994.
Date due_working_day(const Date& d);

// "2024-03-05".
std::string iso_date(const Date& d);
// "Gennaio".."Dicembre" (empty outside 1..12).
const char* month_name(int month);

// year-month-day or day/month/year, the whole text, a real calendar day.
std::optional<Date> parse_date(std::string_view text);
std::optional<Date> parse_date(const Value& v);
inline std::optional<Date> parse_date(const char* t) { return parse_date(std::string_view(t)); }
inline std::optional<Date> parse_date(const std::string& t) {
    return parse_date(std::string_view(t));
}

Date today();
// Local time now: "2025-03-01T14:05:09.123456".
std::string now_iso();
// Local time now: "2025-03-01 14:05:09".
std::string now_log();

// A stored time as the window shows it: "2025-03-01T14:05:09.123456" and
// "2025-03-01 14:05:09" become "01/03/2025 14:05:09" (a time without
// seconds "01/03/2025 14:05", a date alone "01/03/2025"); any other text
// stays as it is. The stored form never changes.
std::string shown_time(std::string_view stored);

}  // namespace rr
