// JSON as the integrations read and write it: member order kept as received,
// non-ASCII written as itself.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

namespace rr {

using Json = nlohmann::ordered_json;

// Answers nested deeper than this are refused: every reader walks them.
inline constexpr std::size_t JSON_MAX_DEPTH = 200;

class JsonError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* JSON_INVALID = "Risposta non valida dal server (JSON)";

// The whole text as one JSON value. A number beyond a double's range
// (1e400) becomes the text of its digits, which every amount reader takes
// as unreadable (0); the rest of the answer is kept. Invalid text throws
// JsonError "Risposta non valida dal server (JSON): riga L, colonna C."
// (the character where reading stopped, lines and columns from 1).
Json json_parse(std::string_view text);

// Compact: no blanks between tokens.
std::string json_compact(const Json& v);
// Compact, every object's keys in code-point order.
std::string json_sorted(const Json& v);
// Two-space indentation, members in their order.
std::string json_indented(const Json& v);

// Text form: a text as itself, an integer (or an integral real) as its
// digits, another real in its shortest round-trip form, true/false, empty
// for null, arrays and objects as compact JSON.
std::string json_text(const Json& v);

}  // namespace rr
