#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "base/dates.h"
#include "base/numbers.h"
#include "base/text.h"

namespace rr {
namespace {

struct NumCase {
    Value in;
    double out;
};

TEST(Num, ReadsDecimalTextWithCommaOrPoint) {
    const NumCase cases[] = {
        {"12,5", 12.5}, {" 7 ", 7},         {"-3,2", -3.2}, {"+4", 4},
        {"1e3", 1000},  {"1.234,56", 0},    {"", 0},        {"abc", 0},
        {Value(), 0},   {"0x10", 0},        {"nan", 0},     {"inf", 0},
        {"-inf", 0},    {"12abc", 0},       {"abc12", 0},   {".5", 0.5},
        {"5.", 5},      {"1e", 0},          {"e3", 0},      {"+-1", 0},
        {"1 000", 0},   {"\t2,25\n", 2.25}, {"1E-2", 0.01}, {"1e400", 0},
        {Value(3), 3},  {Value(2.5), 2.5},  {"1_000", 0},   {"٣", 0},
        {"- 1", 0},     {"12,", 12},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(num(c.in), c.out) << c.in.text();
}

TEST(FormAmount, ItalianGroupingThatReadsBackTheSame) {
    struct Case {
        double v;
        const char* shown;
    } cases[] = {{0, "0,00"},
                 {-0.0, "0,00"},
                 {12.5, "12,50"},
                 {1200.5, "1.200,50"},
                 {999, "999,00"},
                 {1000, "1.000,00"},
                 {-1234567.8, "-1.234.567,80"},
                 {333.3333, "333,3333"},
                 {0.005, "0,005"},
                 {1e15, "1.000.000.000.000.000,00"},
                 {1e16, "0,00"}};
    for (const Case& c : cases) {
        EXPECT_EQ(form_amount(c.v), c.shown) << c.v;
        if (std::fabs(c.v) <= NUM_LIMIT) {
            EXPECT_EQ(typed_amount(c.shown), c.v) << c.shown;
        }
    }
    EXPECT_EQ(form_amount(Value()), "0,00");
    EXPECT_EQ(form_amount(Value("12,5")), "12,50");
}

TEST(TypedAmount, TheItalianFormsOrNothing) {
    struct Case {
        const char* typed;
        std::optional<double> v;
    } cases[] = {{"1.200,50", 1200.5},
                 {"1200,50", 1200.5},
                 {"1200.50", 1200.5},
                 {"\u20ac 1.200,50", 1200.5},
                 {"1.200,50 \u20ac", 1200.5},
                 {"  ", 0.0},
                 {"", 0.0},
                 {"1.200", 1200.0},
                 {"-15,5", -15.5},
                 {"abc", std::nullopt},
                 {"1,2,3", std::nullopt},
                 {"1e3", std::nullopt},
                 {"nan", std::nullopt},
                 {"=1+1", std::nullopt},
                 {"12..5", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(typed_amount(c.typed), c.v) << c.typed;
}

TEST(Whole, TruncatesTowardZero) {
    EXPECT_EQ(whole(Value("2.7")), 2);
    EXPECT_EQ(whole(Value("-1,5")), -1);
    EXPECT_EQ(whole(Value("x")), 0);
    EXPECT_EQ(whole(Value(1e300)), INT64_MAX);
}

TEST(ReadsWhole, SignAndDigitsOnly) {
    EXPECT_EQ(reads_whole(" 2024 "), 2024);
    EXPECT_EQ(reads_whole("+7"), 7);
    EXPECT_EQ(reads_whole("-3"), -3);
    for (const char* bad : {"2024.0", "7,5", "", " ", "+", "20x4", "1e3", "99999999999999999999"})
        EXPECT_FALSE(reads_whole(bad).has_value()) << bad;
}

TEST(Euro, TwoDecimalsCommaAndSign) {
    EXPECT_EQ(euro(1234.5), "1234,50 €");
    EXPECT_EQ(euro(0.0), "0,00 €");
    EXPECT_EQ(euro(Value("abc")), "0,00 €");
    EXPECT_EQ(euro(-7.5), "-7,50 €");
    EXPECT_EQ(euro(-0.001), "-0,00 €");
    EXPECT_EQ(euro(10000000.0), "10000000,00 €");
    EXPECT_EQ(euro(Value("221,352")), "221,35 €");
    EXPECT_EQ(euro(0.005), "0,01 €");  // 0.005 is stored just above the half
}

TEST(ShownTime, StoredTimesAsTheWindowShowsThemOtherTextsAsTheyAre) {
    const std::pair<const char*, const char*> cases[] = {
        {"2026-12-21T02:11:17.123456", "21/12/2026 02:11:17"},
        {"2026-12-21 02:11:17", "21/12/2026 02:11:17"},
        {"2026-12-21T02:11:17", "21/12/2026 02:11:17"},
        {"2026-12-21T02:11:17Z", "21/12/2026 02:11:17"},
        {"2026-12-21T02:11:17.5+01:00", "21/12/2026 02:11:17"},
        {"2026-12-21T02:11", "21/12/2026 02:11"},
        {"2026-12-21", "21/12/2026"},
        {"", ""},
        {"ieri", "ieri"},
        {"21/12/2026", "21/12/2026"},
        {"2026-12-21Tboh", "2026-12-21Tboh"},
        {"2026-12-21 02:11:17 e altro", "2026-12-21 02:11:17 e altro"},
        {"2026-1-5", "2026-1-5"},
    };
    for (const auto& [stored, shown] : cases) EXPECT_EQ(shown_time(stored), shown) << stored;
}

TEST(ParseDate, TwoFormsRealDaysOnly) {
    struct Case {
        const char* in;
        std::optional<Date> out;
    };
    const Case cases[] = {
        {"2024-03-05", Date{2024, 3, 5}},   {"2024-3-5", Date{2024, 3, 5}},
        {"05/03/2024", Date{2024, 3, 5}},   {"5/3/2024", Date{2024, 3, 5}},
        {"29/02/2024", Date{2024, 2, 29}},  {"2024-02-30", std::nullopt},
        {"29/02/2023", std::nullopt},       {"2024/03/05", std::nullopt},
        {"2024-03-05T10:00", std::nullopt}, {"2024-03-05 ", std::nullopt},
        {" 2024-03-05", std::nullopt},      {"", std::nullopt},
        {"24-03-05", std::nullopt},         {"2024-13-01", std::nullopt},
        {"2024-003-05", std::nullopt},      {"05/03/24", std::nullopt},
        {"2024-+3-05", std::nullopt},       {"1900-02-29", std::nullopt},
        {"2000-02-29", Date{2000, 2, 29}},  {"0000-01-01", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_date(c.in), c.out) << c.in;
    EXPECT_FALSE(parse_date(Value()).has_value());
    EXPECT_EQ(parse_date("2024-03-05")->serial() - parse_date("2024-03-01")->serial(), 4);
}

}  // namespace
}  // namespace rr

namespace rr {
namespace {

TEST(ValueText, RealsArePlainAndReadBackTheSame) {
    struct Case {
        double in;
        const char* text;
    };
    const Case cases[] = {
        {100000.0, "100000"}, {20000000.0, "20000000"},
        {12.5, "12.5"},       {1234.565, "1234.565"},
        {0.0001, "0.0001"},   {500.0, "500"},
        {-7.25, "-7.25"},     {1e15, "1000000000000000"},
        {1e-7, "0.0000001"},  {0.1 + 0.2, "0.30000000000000004"},
        {0.0, "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Value(c.in).text(), c.text);
        EXPECT_EQ(num(Value(c.in).text()), c.in) << c.text;
    }
    // Far outside any amount, still no exponent.
    std::string big = Value(1e300).text();
    EXPECT_EQ(big.size(), 301u);
    EXPECT_EQ(big.find_first_not_of("0123456789"), std::string::npos);
}

TEST(Num, MagnitudeAboveTenToTheFifteenIsUnreadable) {
    const NumCase cases[] = {
        {"1e15", 1e15},
        {"-1000000000000000", -1e15},
        {"999999999999999,99", 999999999999999.99},
        {"1000000000000001", 0},
        {"-2e15", 0},
        {"1e308", 0},
        {"9999999999999999999", 0},
        {Value(1e16), 0},
        {Value(-1e308), 0},
        {Value(std::int64_t{1'000'000'000'000'001}), 0},
        {Value(std::int64_t{-1'000'000'000'000'000}), -1e15},
        {"123456789,12", 123456789.12},
    };
    for (const auto& c : cases) EXPECT_EQ(num(c.in), c.out) << c.in.text();
    EXPECT_EQ(num_bounded(1e300), 0.0);
    EXPECT_EQ(num_bounded(12.5), 12.5);
    // whole keeps reading them and clamps to its own range.
    EXPECT_EQ(whole("9999999999999999999"), INT64_MAX);
    EXPECT_EQ(whole(Value(-1e300)), INT64_MIN);
}

TEST(Utf8, FirstInvalidByteAndTheDaysAround) {
    constexpr auto none = std::string_view::npos;
    const std::pair<std::string, std::size_t> cases[] = {
        {"plain àè €😀", none},   {std::string("a\0b", 3), none},
        {"ab\xff", 2},           {"\xC3", 0},  // cut short at the end
        {"x\xC0\xAF", 1},                      // overlong
        {"xy\xED\xA0\x80", 2},                 // surrogate
        {"\xF4\x90\x80\x80", 0},               // above U+10FFFF
        {"é\xE2\x82x", 2},                     // three-byte form broken off
    };
    for (const auto& [in, at] : cases) EXPECT_EQ(utf8_invalid_at(in), at) << in;

    Date d{2024, 2, 28};
    EXPECT_EQ(iso_date(add_days(d, 1)), "2024-02-29");
    EXPECT_EQ(iso_date(add_days(d, -59)), "2023-12-31");
    EXPECT_EQ(iso_date(add_days(d, 4'000'000'000'000)), "9999-12-31");
    EXPECT_EQ(iso_date(add_days(d, -4'000'000'000'000)), "0001-01-01");
}

}  // namespace
}  // namespace rr

namespace rr {
namespace {

// Names compared as people write them: letter case, accents, blanks.
TEST(TextFold, CaseAccentsAndBlanks) {
    struct Case {
        const char* text;
        const char* folded;
    } cases[] = {
        {"Mario Rossi", "mario rossi"},
        {"  MÀRIO   rossi ", "mario rossi"},
        {"\tMARIO \r\n Rossi\v", "mario rossi"},  // ASCII alone takes a shorter road
        {"Jürgen\tMüller", "jurgen muller"},
        {"Ｍａｒｉｏ", "mario"},  // full-width letters
        {"Zoe\xCC\x88", "zoe"},   // a combining diaeresis
        {"Ren\xC3\xA9"
         "e\xC2\xA0"
         "D.",
         "renee d."},                      // a no-break space
        {"Citt\xE0", "citt\xEF\xBF\xBD"},  // not UTF-8: repaired
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(text_fold(c.text), c.folded) << c.text;
}

}  // namespace
}  // namespace rr
