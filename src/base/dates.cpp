#include "base/dates.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "base/clock.h"

namespace rr {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads 1..max_len digits; returns false when anything else is found.
bool digits(std::string_view s, std::size_t min_len, std::size_t max_len, int& out) {
    if (s.size() < min_len || s.size() > max_len) return false;
    int v = 0;
    for (char c : s) {
        if (!is_digit(c)) return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

std::optional<Date> make_date(int y, int m, int d) {
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > days_in_month(y, m)) return std::nullopt;
    return Date{y, m, d};
}

std::tm local_tm(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

// Easter Sunday of the Gregorian calendar (the anonymous algorithm of
// Meeus, "Astronomical Algorithms").
Date easter_sunday(int y) {
    const int a = y % 19, b = y / 100, c = y % 100, d = b / 4, e = b % 4;
    const int f = (b + 8) / 25, g = (b - f + 1) / 3;
    const int h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4, k = c % 4;
    const int l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    const int month = (h + l - 7 * m + 114) / 31;
    const int day = (h + l - 7 * m + 114) % 31 + 1;
    return Date{y, month, day};
}

bool is_national_holiday(const Date& d) {
    static const int fixed[][2] = {{1, 1},  {6, 1},  {25, 4}, {1, 5},   {2, 6},
                                   {15, 8}, {1, 11}, {8, 12}, {25, 12}, {26, 12}};
    for (const auto& f : fixed)
        if (d.day == f[0] && d.month == f[1]) return true;
    return d == add_days(easter_sunday(d.year), 1);
}

// 0 for a Sunday .. 6 for a Saturday; 1970-01-01 was a Thursday.
int weekday(const Date& d) { return static_cast<int>(((d.serial() + 4) % 7 + 7) % 7); }

}  // namespace

Date due_working_day(const Date& d) {
    Date out = d;
    // At most a weekend next to two holidays: the loop ends within days.
    while (weekday(out) == 0 || weekday(out) == 6 || is_national_holiday(out))
        out = add_days(out, 1);
    return out;
}

int days_in_month(int year, int month) {
    static const int d[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 31;
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : d[month - 1];
}

std::string iso_date(const Date& d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buf;
}

std::int64_t Date::serial() const {
    using namespace std::chrono;
    return sys_days(std::chrono::year(year) / std::chrono::month(static_cast<unsigned>(month)) /
                    std::chrono::day(static_cast<unsigned>(day)))
        .time_since_epoch()
        .count();
}

Date date_of_serial(std::int64_t serial) {
    using namespace std::chrono;
    constexpr std::int64_t first = -719162, last = 2932896;
    serial = std::clamp(serial, first, last);
    year_month_day ymd{sys_days{days{serial}}};
    return Date{static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

Date add_days(const Date& d, std::int64_t n) {
    // Far beyond any calendar: clamped by date_of_serial, kept from overflow here.
    constexpr std::int64_t span = 2 * 2932896;
    return date_of_serial(d.serial() + std::clamp(n, -span, span));
}

const char* month_name(int month) {
    static const char* const names[12] = {"Gennaio",   "Febbraio", "Marzo",    "Aprile",
                                          "Maggio",    "Giugno",   "Luglio",   "Agosto",
                                          "Settembre", "Ottobre",  "Novembre", "Dicembre"};
    return month >= 1 && month <= 12 ? names[month - 1] : "";
}

std::optional<Date> parse_date(std::string_view s) {
    auto dash1 = s.find('-');
    if (dash1 != std::string_view::npos) {
        auto dash2 = s.find('-', dash1 + 1);
        if (dash2 == std::string_view::npos) return std::nullopt;
        int y, m, d;
        if (!digits(s.substr(0, dash1), 4, 4, y) ||
            !digits(s.substr(dash1 + 1, dash2 - dash1 - 1), 1, 2, m) ||
            !digits(s.substr(dash2 + 1), 1, 2, d))
            return std::nullopt;
        return make_date(y, m, d);
    }
    auto sl1 = s.find('/');
    if (sl1 == std::string_view::npos) return std::nullopt;
    auto sl2 = s.find('/', sl1 + 1);
    if (sl2 == std::string_view::npos) return std::nullopt;
    int y, m, d;
    if (!digits(s.substr(0, sl1), 1, 2, d) || !digits(s.substr(sl1 + 1, sl2 - sl1 - 1), 1, 2, m) ||
        !digits(s.substr(sl2 + 1), 4, 4, y))
        return std::nullopt;
    return make_date(y, m, d);
}

std::optional<Date> parse_date(const Value& v) {
    if (!v.is_text()) return std::nullopt;
    return parse_date(std::string_view(v.as_text()));
}

Date today() {
    std::tm tm = local_tm(clock_time_t());
    return Date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

std::string now_iso() {
    using namespace std::chrono;
    auto now = clock_now();
    auto us = duration_cast<microseconds>(now.time_since_epoch()).count() % 1000000;
    std::tm tm = local_tm(system_clock::to_time_t(now));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%06lld", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<long long>(us));
    return buf;
}

std::string now_log() {
    std::tm tm = local_tm(clock_time_t());
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

std::string shown_time(std::string_view t) {
    auto digits = [&](std::size_t at, std::size_t n) {
        if (at + n > t.size()) return false;
        for (std::size_t i = at; i < at + n; ++i)
            if (t[i] < '0' || t[i] > '9') return false;
        return true;
    };
    // YYYY-MM-DD, then optionally [T or space]HH:MM[:SS[.fraction]] and
    // nothing else but a time zone.
    if (!digits(0, 4) || t.size() < 10 || t[4] != '-' || !digits(5, 2) || t[7] != '-' ||
        !digits(8, 2))
        return std::string(t);
    std::string out;
    out.reserve(19);
    out.append(t.substr(8, 2))
        .append("/")
        .append(t.substr(5, 2))
        .append("/")
        .append(t.substr(0, 4));
    if (t.size() == 10) return out;
    if ((t[10] != 'T' && t[10] != ' ') || !digits(11, 2) || t.size() < 16 || t[13] != ':' ||
        !digits(14, 2))
        return std::string(t);
    out.append(" ").append(t.substr(11, 5));
    std::size_t rest = 16;
    if (t.size() >= 19 && t[16] == ':' && digits(17, 2)) {
        out.append(t.substr(16, 3));
        rest = 19;
        if (rest < t.size() && (t[rest] == '.' || t[rest] == ',')) {
            ++rest;
            while (rest < t.size() && t[rest] >= '0' && t[rest] <= '9') ++rest;
        }
    }
    const std::string_view zone = t.substr(rest);
    if (!zone.empty() && zone != "Z" && !((zone[0] == '+' || zone[0] == '-') && zone.size() <= 6))
        return std::string(t);
    return out;
}

}  // namespace rr
