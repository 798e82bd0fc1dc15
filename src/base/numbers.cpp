#include "base/numbers.h"

#include <charconv>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>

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

namespace {

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }

// An amount reduced to its sign, digits and separators.
struct BareAmount {
    bool negative = false;
    std::string body;  // digits, "," and "."
};

std::optional<BareAmount> bare_amount(std::string_view text) {
    std::string s;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::string_view rest = text.substr(i);
        bool skipped = false;
        // €, £, ¥, no-break space, thin space, narrow no-break space
        for (std::string_view mark :
             {"\xE2\x82\xAC", "\xC2\xA3", "\xC2\xA5", "\xC2\xA0", "\xE2\x80\x89", "\xE2\x80\xAF"}) {
            if (rest.starts_with(mark)) {
                i += mark.size() - 1;
                skipped = true;
                break;
            }
        }
        if (skipped) continue;
        char c = text[i];
        if (c == ' ' || c == '\t' || c == '$') continue;
        s.push_back(c);
    }
    BareAmount out;
    std::string_view v(s);
    auto sign = [&] {
        if (!v.empty() && (v.front() == '-' || v.front() == '+')) {
            out.negative = v.front() == '-';
            v.remove_prefix(1);
            return true;
        }
        return false;
    };
    auto code_at_start = [&] {
        if (v.size() > 3 && is_upper(v[0]) && is_upper(v[1]) && is_upper(v[2]) && !is_letter(v[3]))
            v.remove_prefix(3);
    };
    bool signed_first = sign();
    code_at_start();
    if (!signed_first) sign();
    if (v.size() > 3 && is_upper(v[v.size() - 1]) && is_upper(v[v.size() - 2]) &&
        is_upper(v[v.size() - 3]) && !is_letter(v[v.size() - 4]))
        v.remove_suffix(3);
    if (v.empty() || !is_digit(v.front()) || !is_digit(v.back())) return std::nullopt;
    for (char c : v)
        if (!is_digit(c) && c != ',' && c != '.') return std::nullopt;
    out.body = std::string(v);
    return out;
}

// Digits grouped by sep in threes after a first group of one to three that
// does not start with 0; the digits alone, or nothing.
std::optional<std::string> ungroup(std::string_view s, char sep) {
    if (s.find(sep) == std::string_view::npos) {
        for (char c : s)
            if (!is_digit(c)) return std::nullopt;
        return std::string(s);
    }
    std::string digits;
    std::size_t group = 0, groups = 0;
    for (std::size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || s[i] == sep) {
            if (groups == 0 ? (group == 0 || group > 3) : group != 3) return std::nullopt;
            ++groups;
            group = 0;
            continue;
        }
        if (!is_digit(s[i])) return std::nullopt;
        if (group == 0 && groups == 0 && s[i] == '0') return std::nullopt;
        digits.push_back(s[i]);
        ++group;
    }
    return digits;
}

}  // namespace

AmountReading read_amount(std::string_view text, NumberForm form) {
    AmountReading r;
    std::optional<BareAmount> bare = bare_amount(text);
    if (!bare) return r;
    const std::string& b = bare->body;
    std::size_t dots = 0, commas = 0;
    for (char c : b) {
        dots += c == '.';
        commas += c == ',';
    }
    std::string whole, frac;
    auto split_at = [&](std::size_t at, char group) -> bool {
        std::optional<std::string> w = ungroup(std::string_view(b).substr(0, at), group);
        if (!w) return false;
        whole = *w;
        frac = b.substr(at + 1);
        return true;
    };
    if (dots > 0 && commas > 0) {
        std::size_t last = b.find_last_of(".,");
        char dec = b[last];
        char group = dec == ',' ? '.' : ',';
        if ((dec == ',' ? commas : dots) != 1 || b.find(group, last) != std::string::npos ||
            !split_at(last, group))
            return r;
        r.shows = dec == ',' ? NumberForm::it : NumberForm::en;
    } else if (dots + commas > 1) {
        char group = dots > 0 ? '.' : ',';
        std::optional<std::string> w = ungroup(b, group);
        if (!w) return r;
        whole = *w;
        r.shows = group == '.' ? NumberForm::it : NumberForm::en;
    } else if (dots + commas == 1) {
        std::size_t at = b.find_first_of(".,");
        char c = b[at];
        bool three_after = b.size() - at - 1 == 3;
        bool groupable = three_after && at <= 3 && b[0] != '0';
        char form_group = form == NumberForm::it ? '.' : ',';
        if (groupable && c == form_group) {
            whole = b.substr(0, at) + b.substr(at + 1);
        } else {
            whole = b.substr(0, at);
            frac = b.substr(at + 1);
        }
        if (!groupable) r.shows = c == ',' ? NumberForm::it : NumberForm::en;
    } else {
        whole = b;
    }
    std::string number = whole + (frac.empty() ? "" : "." + frac);
    double v = 0;
    auto res = std::from_chars(number.data(), number.data() + number.size(), v);
    if (res.ec != std::errc() || res.ptr != number.data() + number.size()) return r;
    // Past the bound no figure could hold it: no value, not 0.
    if (!std::isfinite(v) || std::fabs(v) > NUM_LIMIT) return r;
    r.value = bare->negative ? -v : v;
    return r;
}

std::optional<double> typed_amount(std::string_view text) {
    if (strip(text).empty()) return 0.0;
    return read_amount(text, NumberForm::it).value;
}

std::string form_amount(double v) {
    v = num_bounded(v);
    if (v == 0) v = 0;  // no "-0,00"
    // The shortest fixed form that reads back as the same number, so that a
    // form saved unchanged stores the same amount.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::fixed);
    std::string plain(buf, res.ptr);
    std::size_t dot = plain.find('.');
    std::string whole = plain.substr(0, dot);
    std::string frac = dot == std::string::npos ? "" : plain.substr(dot + 1);
    while (frac.size() < 2) frac.push_back('0');
    std::string grouped;
    for (std::size_t k = 0; k < whole.size(); ++k) {
        if (k > 0 && (whole.size() - k) % 3 == 0) grouped.push_back('.');
        grouped.push_back(whole[k]);
    }
    return (v < 0 ? "-" : "") + grouped + "," + frac;
}

std::string form_amount(const Value& v) { return form_amount(num(v)); }

}  // namespace rr
