// Money in cents, for sums that must come out to the cent: a conversion or a
// sum outside the signed 64-bit range is an error, never a wrapped figure.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>

namespace rr {

inline constexpr const char* CENTS_OVERFLOW = "Importo fuori scala: oltre il calcolo al centesimo.";

class CentsOverflow : public std::overflow_error {
  public:
    CentsOverflow() : std::overflow_error(CENTS_OVERFLOW) {}
};

// Euros to cents, rounded half away from zero; nothing when not finite or
// outside the range.
std::optional<std::int64_t> cents_of(double euros);
// The same, or CentsOverflow.
std::int64_t checked_cents(double euros);
// a + b and a - b, or CentsOverflow.
std::int64_t add_cents(std::int64_t a, std::int64_t b);
std::int64_t sub_cents(std::int64_t a, std::int64_t b);

// Whether two amounts are the same to the cent, also where they are too
// large for cents (then compared as they are).
bool same_cents(double a, double b);
// -1, 0 or 1: the sign of the amount rounded to the cent.
int cents_sign(double euros);

}  // namespace rr
