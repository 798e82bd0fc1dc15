// How amounts and counts are read from text or stored values and shown.
#pragma once

#include <array>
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

// The two ways a file or a person writes thousands and decimals: "1.234,50"
// and "1,234.50".
enum class NumberForm : std::uint8_t { it, en };
inline constexpr std::array<NumberForm, 2> NUMBER_FORMS = {NumberForm::it, NumberForm::en};

// How one amount reads: its value, and which form it shows (nothing when it
// fits both).
struct AmountReading {
    std::optional<double> value;
    std::optional<NumberForm> shows;
};

// An amount as written: currency signs and three-letter codes ("EUR") left
// out, blanks too. Where both "," and "." appear the last one is the decimal
// separator; a separator that repeats groups thousands; a single one is a
// decimal separator unless three digits follow it, where the form decides
// ("1.234" is 1234 in the Italian form). No value when it does not read.
AmountReading read_amount(std::string_view text, NumberForm form);

// An amount typed in a form, read the Italian way ("1.200,50", "1200,50",
// "1200.50", "€ 1.200,50"); an empty field is 0, text that is no amount
// nothing.
std::optional<double> typed_amount(std::string_view text);

// An amount as a form shows it for editing, the Italian way: "1.200,50";
// at least two decimals, more when the stored amount has them, so that it
// reads back (typed_amount) as the same number.
std::string form_amount(double v);
std::string form_amount(const Value& v);

// "1234,50 €": two decimals, decimal comma, no grouping.
std::string euro(const Value& v);
std::string euro(double v);

}  // namespace rr
