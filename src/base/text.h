// Text helpers shared by every layer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rr {

std::string trim(std::string_view s);
// Whether text holds word, ASCII letters compared case folded; an empty word
// is in no text.
bool contains_folded(std::string_view text, std::string_view word);
// Lower-cases A to Z only, as the database's lower() does.
std::string ascii_lower(std::string_view s);
// Unicode lower-casing, code point by code point; bytes that are not UTF-8
// stay as they are.
std::string text_lower(std::string_view s);
// Text as names are compared: bytes that are not UTF-8 repaired, lower-cased,
// compatibility-decomposed (NFKD) with the combining marks dropped, every
// run of white space one blank, none at the ends ("  José  DÍAZ" is
// "jose diaz").
std::string text_fold(std::string_view s);
// First n characters (not bytes) of UTF-8 text; a byte that is neither a
// character's first nor a continuation counts as a character of its own.
std::string utf8_prefix(const std::string& text, std::size_t n);
// The length in bytes of that prefix.
std::size_t utf8_prefix_size(std::string_view text, std::size_t n);

// Position of the first byte that is not part of well-formed UTF-8 (no
// overlong forms, no surrogates, nothing above U+10FFFF), or npos.
std::size_t utf8_invalid_at(std::string_view bytes);
// Valid UTF-8 stays as it is; every maximal invalid sequence becomes one
// U+FFFD, as the usual decoders do.
std::string utf8_repair(std::string_view bytes);

}  // namespace rr
