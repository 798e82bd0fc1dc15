// A message box for the user, or nothing: what every operation of the core
// hands to the window, which shows it with TabContext::show.
#pragma once

#include <string>
#include <utility>

namespace rr {

struct Notice {
    enum class Kind { none, information, warning, error };
    Kind kind = Kind::none;
    std::string title;
    std::string text;
    explicit operator bool() const { return kind != Kind::none; }
    bool operator==(const Notice&) const = default;

    static Notice info(std::string text, std::string title) {
        return {Kind::information, std::move(title), std::move(text)};
    }
    static Notice warning(std::string text, std::string title) {
        return {Kind::warning, std::move(title), std::move(text)};
    }
    static Notice error(std::string text, std::string title) {
        return {Kind::error, std::move(title), std::move(text)};
    }
};

}  // namespace rr
