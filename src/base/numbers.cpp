#include "base/numbers.h"

#include <charconv>
#include <cmath>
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

}  // namespace

namespace {

// The decimal reading without the magnitude bound; 0 when unreadable or not
// finite.
double read_decimal(std::string_view text) {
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

constexpr std::int64_t INT_LIMIT = 1'000'000'000'000'000;
static_assert(static_cast<double>(INT_LIMIT) == NUM_LIMIT);

}  // namespace

std::optional<double> reads_amount(std::string_view text) {
    std::string s(strip(text));
    for (char& c : s)
        if (c == ',') c = '.';
    if (!decimal_shape(s)) return std::nullopt;
    const char* b = s.data();
    if (*b == '+') ++b;
    double v = 0.0;
    auto res = std::from_chars(b, s.data() + s.size(), v);
    if (res.ec != std::errc() || !std::isfinite(v) || std::fabs(v) > NUM_LIMIT) return std::nullopt;
    return v;
}

double num_bounded(double v) { return std::isfinite(v) && std::fabs(v) <= NUM_LIMIT ? v : 0.0; }

double num(std::string_view text) { return num_bounded(read_decimal(text)); }

double num(const Value& v) {
    if (v.is_real()) return num_bounded(v.as_real());
    if (v.is_int())
        return v.as_int() > INT_LIMIT || v.as_int() < -INT_LIMIT ? 0.0
                                                                 : static_cast<double>(v.as_int());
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
    if (v.is_real()) return std::isfinite(v.as_real()) ? clamp_trunc(v.as_real()) : 0;
    if (v.is_text()) return clamp_trunc(read_decimal(v.as_text()));
    return 0;
}

std::int64_t whole(std::string_view text) { return clamp_trunc(read_decimal(text)); }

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

}  // namespace rr
