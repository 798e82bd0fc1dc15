#include "base/json_out.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

namespace rr {
namespace {

using json = nlohmann::ordered_json;

TEST(JsonText, InvalidUtf8BecomesReplacementCharacter) {
    json j = {{"imm", "Casa \xff Blu"}, {"ok", "Àncora"}};
    EXPECT_EQ(json_text(j, -1), "{\"imm\":\"Casa \xEF\xBF\xBD Blu\",\"ok\":\"Àncora\"}");
    EXPECT_EQ(json_text(nlohmann::json("\xc3"), -1), "\"\xEF\xBF\xBD\"");
    EXPECT_THROW((void)j.dump(), nlohmann::json::type_error);  // the library alone fails
}

TEST(JsonArrayWriter, WritesTheSameTextAsTheWholeArray) {
    const json items[] = {
        {{"id", 1}, {"imm", "Casa Blu"}, {"figures", {{"gross", 500.0}, {"nights", 4}}}},
        {{"id", 2}, {"imm", nullptr}, {"figures", json::object()}},
        {{"id", 3}, {"list", json::array({1, json::array(), "a\nb"})}},
    };
    for (int indent : {-1, 0, 2, 4}) {
        for (std::size_t n = 0; n <= std::size(items); ++n) {
            json whole = json::array();
            std::ostringstream out;
            JsonArrayWriter w(out, indent);
            for (std::size_t i = 0; i < n; ++i) {
                whole.push_back(items[i]);
                w.add(items[i]);
            }
            w.finish();
            EXPECT_EQ(out.str(), whole.dump(indent)) << indent << " " << n;
        }
    }
}

TEST(JsonArrayWriter, ReplacesInvalidUtf8InItems) {
    std::ostringstream out;
    JsonArrayWriter w(out);
    w.add(json{{"imm", "\xfe"}});
    w.finish();
    EXPECT_EQ(out.str(), "[\n  {\n    \"imm\": \"\xEF\xBF\xBD\"\n  }\n]");
}

}  // namespace
}  // namespace rr
