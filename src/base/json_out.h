// JSON as the program writes it. Texts come from the database and from
// outside services, so a byte that is not UTF-8 is written as U+FFFD rather
// than failing the whole output.
#pragma once

#include <iosfwd>
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace rr {

// indent < 0: compact; otherwise that many spaces per level. Non-ASCII
// characters are written as themselves.
std::string json_text(const nlohmann::ordered_json& j, int indent = 2);
std::string json_text(const nlohmann::json& j, int indent = 2);

// Writes a JSON array one item at a time, so a long list is never held whole
// in memory; the text is the same as json_text of the whole array.
class JsonArrayWriter {
  public:
    explicit JsonArrayWriter(std::ostream& out, int indent = 2);
    JsonArrayWriter(const JsonArrayWriter&) = delete;
    JsonArrayWriter& operator=(const JsonArrayWriter&) = delete;

    void add(const nlohmann::ordered_json& item);
    // Closes the array; nothing may be added afterwards.
    void finish();

  private:
    std::ostream& out_;
    int indent_;
    bool empty_ = true;
    bool done_ = false;
};

}  // namespace rr
