#include "net/json.h"

#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace rr {

namespace {

constexpr auto REPLACE = nlohmann::ordered_json::error_handler_t::replace;

bool number_char(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// A number token that a double cannot hold (1e400, or 400 digits): its
// magnitude overflows. An underflow (1e-400) reads as 0 and is kept.
bool overflows(std::string_view token) {
    static const locale_t c_locale = ::newlocale(LC_ALL_MASK, "C", nullptr);
    const std::string text(token);
    errno = 0;
    const double d =
        c_locale ? ::strtod_l(text.c_str(), nullptr, c_locale) : std::strtod(text.c_str(), nullptr);
    return std::isinf(d);
}

// One pass over the text outside strings: the nesting is counted, so that no
// reader meets a deeper tree, and every number out of a double's range is
// turned into a text of its digits, which the readers take as unreadable
// (0, as for any text that is no amount) while the rest of the answer stays.
// Returns false when nested deeper than limit; repaired is set only when a
// number was replaced. Not a SAX handler of the library: there a number out
// of range ends the whole parse (its error 406), the rest of the answer lost.
bool prepare(std::string_view text, std::size_t limit, std::optional<std::string>& repaired) {
    std::size_t depth = 0;
    bool in_string = false, escaped = false;
    std::size_t copied = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            std::size_t end = i;
            bool long_or_exp = false;
            while (end < text.size() && number_char(text[end])) {
                if (text[end] == 'e' || text[end] == 'E') long_or_exp = true;
                ++end;
            }
            const std::string_view token = text.substr(i, end - i);
            if ((long_or_exp || token.size() > 300) && overflows(token)) {
                if (!repaired) repaired.emplace();
                repaired->append(text.substr(copied, i - copied));
                repaired->append("\"").append(token).append("\"");
                copied = end;
            }
            i = end - 1;
        }
    }
    if (repaired) repaired->append(text.substr(copied));
    return true;
}

// "riga L, colonna C" of the character where reading stopped; byte is the
// reader's count of bytes read, that character included.
std::string position_text(std::string_view text, std::size_t byte) {
    const std::size_t at = std::min(byte > 0 ? byte - 1 : 0, text.size());
    std::size_t line = 1, line_start = 0;
    for (std::size_t i = 0; i < at; ++i)
        if (text[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    std::size_t column = 1;
    for (std::size_t i = line_start; i < at; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++column;
    return "riga " + std::to_string(line) + ", colonna " + std::to_string(column);
}

}  // namespace

Json json_parse(std::string_view text) {
    std::optional<std::string> repaired;
    if (!prepare(text, JSON_MAX_DEPTH, repaired))
        throw JsonError("JSON non valido: annidamento oltre " + std::to_string(JSON_MAX_DEPTH) +
                        " livelli");
    // Positions are those of the text read: the same lines as the answer,
    // a replaced number earlier on the line moving the column by its quotes.
    const std::string_view input = repaired ? std::string_view(*repaired) : text;
    try {
        return Json::parse(input.begin(), input.end());
    } catch (const nlohmann::json::parse_error& e) {
        throw JsonError(std::string(JSON_INVALID) + ": " + position_text(input, e.byte) + ".");
    } catch (const nlohmann::json::exception&) {
        throw JsonError(std::string(JSON_INVALID) + ".");
    }
}

std::string json_compact(const Json& v) { return v.dump(-1, ' ', false, REPLACE); }

std::string json_sorted(const Json& v) {
    nlohmann::json sorted(v);
    return sorted.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string json_indented(const Json& v) { return v.dump(2, ' ', false, REPLACE); }

std::string json_text(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null:
        case Json::value_t::discarded:
            return {};
        case Json::value_t::string:
            return v.get_ref<const std::string&>();
        case Json::value_t::boolean:
            return v.get<bool>() ? "true" : "false";
        case Json::value_t::number_integer:
            return std::to_string(v.get<std::int64_t>());
        case Json::value_t::number_unsigned:
            return std::to_string(v.get<std::uint64_t>());
        case Json::value_t::number_float: {
            double d = v.get<double>();
            char buf[400];
            std::to_chars_result res{};
            if (std::isfinite(d) && std::trunc(d) == d)
                res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
            else
                res = std::to_chars(buf, buf + sizeof buf, d);
            return std::string(buf, res.ptr);
        }
        default:
            return json_compact(v);
    }
}

}  // namespace rr
