#include "net/json.h"

#include <gtest/gtest.h>

namespace rr {
namespace {

TEST(Json, KeepsMemberOrderAndWritesNonAsciiAsItself) {
    Json v = json_parse(R"({"z": 1, "a": {"y": "città", "b": [1, 2.5]}})");
    EXPECT_EQ(json_compact(v), R"({"z":1,"a":{"y":"città","b":[1,2.5]}})");
    EXPECT_EQ(json_sorted(v), R"({"a":{"b":[1,2.5],"y":"città"},"z":1})");
    EXPECT_EQ(json_indented(v),
              "{\n  \"z\": 1,\n  \"a\": {\n    \"y\": \"città\",\n    \"b\": [\n      1,\n"
              "      2.5\n    ]\n  }\n}");
}

TEST(Json, InvalidTextFailsWithTheReadersDescription) {
    for (const char* bad : {"{", "not json", "{\"a\":1} x", "[1,]", "\"\\ud800\""}) {
        try {
            json_parse(bad);
            ADD_FAILURE() << bad;
        } catch (const JsonError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("JSON non valido: ", 0), 0u) << e.what();
        }
    }
}

TEST(Json, DeepNestingIsRefusedButStringsDoNotCount) {
    std::string deep(JSON_MAX_DEPTH + 1, '[');
    deep += std::string(JSON_MAX_DEPTH + 1, ']');
    EXPECT_THROW(json_parse(deep), JsonError);
    std::string ok(JSON_MAX_DEPTH, '[');
    ok += std::string(JSON_MAX_DEPTH, ']');
    EXPECT_NO_THROW(json_parse(ok));
    std::string in_text = "\"" + std::string(5000, '[') + "\\\"\"";
    EXPECT_EQ(json_parse(in_text).get<std::string>().size(), 5001u);
}

TEST(Json, TextForms) {
    struct Case {
        const char* json;
        const char* text;
    } cases[] = {
        {"\"abc\"", "abc"},
        {"12", "12"},
        {"-7", "-7"},
        {"500.0", "500"},
        {"12.5", "12.5"},
        {"0.1", "0.1"},
        {"1e20", "100000000000000000000"},
        {"18446744073709551615", "18446744073709551615"},
        {"true", "true"},
        {"false", "false"},
        {"null", ""},
        {"[1, \"a\"]", "[1,\"a\"]"},
        {"{\"k\": 1}", "{\"k\":1}"},
    };
    for (const Case& c : cases) EXPECT_EQ(json_text(json_parse(c.json)), c.text) << c.json;
}

}  // namespace
}  // namespace rr
