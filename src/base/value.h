// A database value and a result row readable by column name or position.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rr {

class Value {
  public:
    Value() = default;
    Value(std::nullptr_t) {}
    Value(int v) : v_(std::int64_t{v}) {}
    Value(long v) : v_(std::int64_t{v}) {}
    Value(long long v) : v_(static_cast<std::int64_t>(v)) {}
    Value(double v) : v_(v) {}
    Value(std::string v) : v_(std::move(v)) {}
    Value(std::string_view v) : v_(std::string(v)) {}
    Value(const char* v) : v_(std::string(v)) {}

    bool is_null() const { return std::holds_alternative<std::monostate>(v_); }
    bool is_int() const { return std::holds_alternative<std::int64_t>(v_); }
    bool is_real() const { return std::holds_alternative<double>(v_); }
    bool is_number() const { return is_int() || is_real(); }
    bool is_text() const { return std::holds_alternative<std::string>(v_); }

    // Only valid for the matching kind.
    std::int64_t as_int() const { return std::get<std::int64_t>(v_); }
    double as_real() const { return std::get<double>(v_); }
    const std::string& as_text() const { return std::get<std::string>(v_); }

    // Text form: empty for null, decimal digits for integers, for reals the
    // shortest plain form that reads back the same, never with an exponent
    // (500.0 gives "500", 12.5 gives "12.5", 1e5 gives "100000").
    std::string text() const;

    bool operator==(const Value& o) const { return v_ == o.v_; }

  private:
    std::variant<std::monostate, std::int64_t, double, std::string> v_;
};

using Params = std::vector<Value>;

class Row {
  public:
    using Columns = std::vector<std::string>;

    Row() : cols_(std::make_shared<Columns>()) {}
    Row(std::shared_ptr<const Columns> cols, std::vector<Value> values)
        : cols_(std::move(cols)), values_(std::move(values)) {}

    // Throws std::out_of_range when the row has no such column.
    const Value& operator[](std::string_view column) const;
    const Value& at(std::size_t i) const { return values_.at(i); }
    // Null when the row has no such column.
    const Value& get(std::string_view column) const;
    bool has(std::string_view column) const { return index(column) >= 0; }
    // Replaces a column's value, or appends the column when it is new.
    void set(std::string_view column, Value v);

    std::size_t size() const { return values_.size(); }
    const Columns& columns() const { return *cols_; }
    const std::vector<Value>& values() const { return values_; }

  private:
    long index(std::string_view column) const;

    std::shared_ptr<const Columns> cols_;
    std::vector<Value> values_;
};

}  // namespace rr
