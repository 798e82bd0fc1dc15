#include "base/json_out.h"

#include <nlohmann/json.hpp>
#include <ostream>
#include <stdexcept>
#include <string_view>

namespace rr {

namespace {

template <typename J>
std::string dump(const J& j, int indent) {
    return j.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string json_text(const nlohmann::ordered_json& j, int indent) { return dump(j, indent); }
std::string json_text(const nlohmann::json& j, int indent) { return dump(j, indent); }

JsonArrayWriter::JsonArrayWriter(std::ostream& out, int indent) : out_(out), indent_(indent) {}

void JsonArrayWriter::add(const nlohmann::ordered_json& item) {
    if (done_) throw std::logic_error("JSON array already closed");
    std::string text = dump(item, indent_);
    if (indent_ < 0) {
        out_ << (empty_ ? "[" : ",") << text;
    } else {
        // One level deeper than on its own: every line gets the indent.
        // Texts never hold a raw newline (they are escaped), so every '\n'
        // is a line break of the layout.
        const std::string pad(static_cast<std::size_t>(indent_), ' ');
        out_ << (empty_ ? "[\n" : ",\n") << pad;
        std::size_t from = 0;
        for (std::size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1)
            out_ << std::string_view(text).substr(from, nl + 1 - from) << pad;
        out_ << std::string_view(text).substr(from);
    }
    empty_ = false;
}

void JsonArrayWriter::finish() {
    if (done_) return;
    done_ = true;
    if (empty_)
        out_ << "[]";
    else
        out_ << (indent_ < 0 ? "]" : "\n]");
}

}  // namespace rr
