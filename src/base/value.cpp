#include "base/value.h"

#include <charconv>

namespace rr {

std::string Value::text() const {
    if (is_null()) return {};
    if (is_int()) return std::to_string(as_int());
    if (is_text()) return as_text();
    // Plain notation, never an exponent: the shortest fixed form that reads
    // back as the same double (100000, 12.5, 0.0001). The widest such form of
    // a finite double is under 400 characters.
    char buf[512];
    auto res = std::to_chars(buf, buf + sizeof buf, as_real(), std::chars_format::fixed);
    if (res.ec != std::errc()) return {};
    return std::string(buf, res.ptr);
}

long Row::index(std::string_view column) const {
    const Columns& c = *cols_;
    for (std::size_t i = 0; i < c.size(); ++i)
        if (c[i] == column) return static_cast<long>(i);
    return -1;
}

const Value& Row::operator[](std::string_view column) const {
    long i = index(column);
    if (i < 0) throw std::out_of_range("no column " + std::string(column));
    return values_[static_cast<std::size_t>(i)];
}

const Value& Row::get(std::string_view column) const {
    static const Value null;
    long i = index(column);
    return i < 0 ? null : values_[static_cast<std::size_t>(i)];
}

void Row::set(std::string_view column, Value v) {
    long i = index(column);
    if (i >= 0) {
        values_[static_cast<std::size_t>(i)] = std::move(v);
        return;
    }
    auto cols = std::make_shared<Columns>(*cols_);
    cols->emplace_back(column);
    cols_ = std::move(cols);
    values_.push_back(std::move(v));
}

}  // namespace rr
