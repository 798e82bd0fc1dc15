// The value helpers through which every amount and date passes.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/value.h"

namespace rr {

inline constexpr const char* APP = "Varnolt Rorora Rovorez";
inline constexpr const char* VER = "3.0.2";
inline constexpr const char* ALL = "Tutti gli appartamenti";
inline constexpr const char* GENERAL = "Spesa generale";
inline constexpr const char* ALL_MONTHS = "Tutti";

// Any value to a real number: numbers as they are; text with a comma or a
// point as decimal separator; anything unreadable gives 0.
double num(const Value& v);
double num(std::string_view text);
inline double num(const char* text) { return num(std::string_view(text)); }
inline double num(const std::string& text) { return num(std::string_view(text)); }

// num truncated toward zero, clamped to the int64 range.
std::int64_t whole(const Value& v);
std::int64_t whole(std::string_view text);
inline std::int64_t whole(const char* text) { return whole(std::string_view(text)); }
inline std::int64_t whole(const std::string& text) { return whole(std::string_view(text)); }

// Strict: optional sign and digits only, blanks around allowed.
std::optional<std::int64_t> reads_whole(std::string_view text);
std::optional<std::int64_t> reads_whole(const Value& v);
inline std::optional<std::int64_t> reads_whole(const char* t) {
    return reads_whole(std::string_view(t));
}
inline std::optional<std::int64_t> reads_whole(const std::string& t) {
    return reads_whole(std::string_view(t));
}

// "1234,50 €": two decimals, decimal comma, no grouping.
std::string euro(const Value& v);
std::string euro(double v);

struct Date {
    int year = 0;
    int month = 0;
    int day = 0;
    // Days since 1970-01-01.
    std::int64_t serial() const;
    auto operator<=>(const Date&) const = default;
};

// Days of a month (31 for a month outside 1..12).
int days_in_month(int year, int month);
// "2024-03-05".
std::string iso_date(const Date& d);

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

std::string trim(std::string_view s);
// Lower-cases A to Z only, as the database's lower() does.
std::string ascii_lower(std::string_view s);

}  // namespace rr
