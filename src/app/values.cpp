#include "app/values.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

namespace rr {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view strip(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// Checks the decimal grammar ourselves: from_chars and strtod would also take
// hex, inf and nan, which are not amounts.
bool decimal_shape(std::string_view s) {
    std::size_t i = 0, n = s.size();
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t int_digits = 0, frac_digits = 0;
    while (i < n && is_digit(s[i])) ++i, ++int_digits;
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && is_digit(s[i])) ++i, ++frac_digits;
    }
    if (int_digits + frac_digits == 0) return false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t exp_digits = 0;
        while (i < n && is_digit(s[i])) ++i, ++exp_digits;
        if (exp_digits == 0) return false;
    }
    return i == n;
}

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

}  // namespace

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

double num(std::string_view text) {
    std::string s(strip(text));
    for (char& c : s)
        if (c == ',') c = '.';
    if (!decimal_shape(s)) return 0.0;
    const char* b = s.data();
    if (*b == '+') ++b;
    double v = 0.0;
    auto res = std::from_chars(b, s.data() + s.size(), v);
    if (res.ec != std::errc() || !std::isfinite(v)) return 0.0;
    return v;
}

double num(const Value& v) {
    if (v.is_real()) return std::isfinite(v.as_real()) ? v.as_real() : 0.0;
    if (v.is_int()) return static_cast<double>(v.as_int());
    if (v.is_text()) return num(std::string_view(v.as_text()));
    return 0.0;
}

namespace {
std::int64_t clamp_trunc(double d) {
    d = std::trunc(d);
    if (d >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    if (d <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(d);
}
}  // namespace

std::int64_t whole(const Value& v) {
    if (v.is_int()) return v.as_int();
    return clamp_trunc(num(v));
}

std::int64_t whole(std::string_view text) { return clamp_trunc(num(text)); }

std::optional<std::int64_t> reads_whole(std::string_view text) {
    std::string_view s = strip(text);
    std::size_t i = 0;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) i = 1;
    if (i == s.size()) return std::nullopt;
    for (std::size_t k = i; k < s.size(); ++k)
        if (!is_digit(s[k])) return std::nullopt;
    std::int64_t v = 0;
    auto res = std::from_chars(s.data() + i, s.data() + s.size(), v);
    if (res.ec != std::errc()) return std::nullopt;
    return s[0] == '-' ? -v : v;
}

std::optional<std::int64_t> reads_whole(const Value& v) {
    if (v.is_int()) return v.as_int();
    if (v.is_null()) return std::nullopt;
    return reads_whole(std::string_view(v.text()));
}

std::string euro(double v) {
    if (!std::isfinite(v)) v = 0.0;
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    std::string s(buf, res.ptr);
    for (char& c : s)
        if (c == '.') c = ',';
    return s + " \u20ac";
}

std::string euro(const Value& v) { return euro(num(v)); }

std::int64_t Date::serial() const {
    using namespace std::chrono;
    return sys_days(std::chrono::year(year) / std::chrono::month(static_cast<unsigned>(month)) /
                    std::chrono::day(static_cast<unsigned>(day)))
        .time_since_epoch()
        .count();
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
    std::tm tm = local_tm(std::time(nullptr));
    return Date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

std::string now_iso() {
    using namespace std::chrono;
    auto now = system_clock::now();
    auto us = duration_cast<microseconds>(now.time_since_epoch()).count() % 1000000;
    std::tm tm = local_tm(system_clock::to_time_t(now));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%06lld", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<long long>(us));
    return buf;
}

std::string now_log() {
    std::tm tm = local_tm(std::time(nullptr));
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

std::string trim(std::string_view s) { return std::string(strip(s)); }

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace rr
