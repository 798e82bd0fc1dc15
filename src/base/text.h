// Text helpers shared by every layer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rr {

std::string trim(std::string_view s);
// Lower-cases A to Z only, as the database's lower() does.
std::string ascii_lower(std::string_view s);
// Unicode lower-casing, code point by code point; bytes that are not UTF-8
// stay as they are.
std::string text_lower(std::string_view s);
// First n characters (not bytes) of UTF-8 text.
std::string utf8_prefix(const std::string& text, std::size_t n);

}  // namespace rr
