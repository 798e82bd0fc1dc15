// How amounts and counts are read from text or stored values and shown.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/value.h"

namespace rr {

// The largest magnitude num reads; anything above it is unreadable, so that
// no sum or product of figures can leave the finite range.
inline constexpr double NUM_LIMIT = 1e15;

// Any value to a real number: numbers as they are; text with a comma or a
// point as decimal separator; anything unreadable (also a magnitude above
// NUM_LIMIT) gives 0.
double num(const Value& v);
double num(std::string_view text);
inline double num(const char* text) { return num(std::string_view(text)); }
inline double num(const std::string& text) { return num(std::string_view(text)); }
// Strict: an amount as num reads it (comma or point), but nothing for text
// num would read as 0 because it is no number, not finite or above
// NUM_LIMIT. Blanks around allowed; a blank text is nothing too.
std::optional<double> reads_amount(std::string_view text);
// A stored real as num reads it: itself, or 0 when not finite or too large.
double num_bounded(double v);

// The number read as num reads it, but without the NUM_LIMIT bound,
// truncated toward zero and clamped to the int64 range.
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

}  // namespace rr
