#include "net/json.h"

#include <charconv>
#include <cmath>

namespace rr {

namespace {

constexpr auto REPLACE = nlohmann::ordered_json::error_handler_t::replace;

// Counted before parsing, so that no reader meets a deeper tree.
bool nesting_within(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    bool in_string = false, escaped = false;
    for (char c : text) {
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
        }
    }
    return true;
}

}  // namespace

Json json_parse(std::string_view text) {
    if (!nesting_within(text, JSON_MAX_DEPTH))
        throw JsonError("JSON non valido: annidamento oltre " + std::to_string(JSON_MAX_DEPTH) +
                        " livelli");
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& e) {
        throw JsonError(std::string("JSON non valido: ") + e.what());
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
