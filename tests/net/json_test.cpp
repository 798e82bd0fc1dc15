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

// No text of the library reaches the user: the place where reading stopped,
// as line and column (characters, from 1).
TEST(Json, InvalidTextGivesTheLineAndColumnInItalian) {
    struct Case {
        std::string text;
        const char* shown;
    } cases[] = {
        {"{", "Risposta non valida dal server (JSON): riga 1, colonna 2."},
        {"not json", "Risposta non valida dal server (JSON): riga 1, colonna 2."},
        {"{\"a\":1} x", "Risposta non valida dal server (JSON): riga 1, colonna 9."},
        {"[1,]", "Risposta non valida dal server (JSON): riga 1, colonna 4."},
        {"\"\\ud800\"", "Risposta non valida dal server (JSON): riga 1, colonna 8."},
        {"{\n  \"città\": 1,\n  \"b\": x\n}",
         "Risposta non valida dal server (JSON): riga 3, colonna 8."},
        {"", "Risposta non valida dal server (JSON): riga 1, colonna 1."},
    };
    for (const Case& c : cases) {
        try {
            json_parse(c.text);
            ADD_FAILURE() << c.text;
        } catch (const JsonError& e) {
            EXPECT_STREQ(e.what(), c.shown) << c.text;
        }
    }
}

// One number out of range (1e400) no longer rejects the page: it reads as
// an unreadable value, the text of its digits, and the rest stays.
TEST(Json, NumberOutOfRangeKeepsTheRestOfThePage) {
    const std::string digits(400, '9');
    const Json v = json_parse(
        "{\"items\": [{\"id\": 1, \"amount\": 1e400, \"guest\": \"Rossi\"}, "
        "{\"id\": 2, \"amount\": -" +
        digits + ", \"tiny\": 1e-400, \"big\": 1.5e308, \"e\": \"1e400\"}]}");
    ASSERT_EQ(v["items"].size(), 2u);
    EXPECT_EQ(v["items"][0]["amount"], "1e400");
    EXPECT_EQ(v["items"][0]["guest"], "Rossi");
    EXPECT_EQ(v["items"][1]["id"], 2);
    EXPECT_EQ(v["items"][1]["amount"], "-" + digits);
    EXPECT_TRUE(v["items"][1]["tiny"].is_number());
    EXPECT_EQ(v["items"][1]["tiny"].get<double>(), 0.0);
    EXPECT_EQ(v["items"][1]["big"].get<double>(), 1.5e308);
    EXPECT_EQ(v["items"][1]["e"], "1e400");  // a text stays as it was
    EXPECT_EQ(json_text(json_parse("[1E+400]")[0]), "1E+400");
    // A bad number elsewhere in the text still fails as the text it is.
    EXPECT_THROW(json_parse("[1e400, 01]"), JsonError);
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
