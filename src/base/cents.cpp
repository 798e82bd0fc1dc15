#include "base/cents.h"

#include <cmath>

namespace rr {

std::optional<std::int64_t> cents_of(double euros) {
    const double c = std::round(euros * 100);
    // 2^63 is exact as a double; every double below it in magnitude fits.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(c) || c >= limit || c < -limit) return std::nullopt;
    return static_cast<std::int64_t>(c);
}

std::int64_t checked_cents(double euros) {
    if (auto c = cents_of(euros)) return *c;
    throw CentsOverflow();
}

std::int64_t add_cents(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    if (__builtin_add_overflow(a, b, &out)) throw CentsOverflow();
    return out;
}

std::int64_t sub_cents(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    if (__builtin_sub_overflow(a, b, &out)) throw CentsOverflow();
    return out;
}

bool same_cents(double a, double b) {
    const auto ca = cents_of(a), cb = cents_of(b);
    if (ca && cb) return *ca == *cb;
    return a == b;
}

int cents_sign(double euros) {
    if (auto c = cents_of(euros)) return (*c > 0) - (*c < 0);
    return (euros > 0) - (euros < 0);
}

}  // namespace rr
