/*
 * Runs the booking calculation on hand-made stays and settings and compares the figures with
 * amounts worked out by hand. A case pairs one input and one set of settings with the figures to
 * look at; calc turns the first two into figures, and a shared checker looks each expected key up
 * among them. Two tables feed that checker, one with complete examples and one with limits,
 * fallbacks and unreadable input. The remaining tests cover the percentage chosen from the
 * platform text, a row read back from a database, and the order of the JSON keys.
 */
#include "model/calc.h"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include "model_fixture.h"

namespace rr {
namespace {

using Expect = std::map<std::string, Value>;

// Most edge cases start from a copy of these settings, so changing a number here moves their
// expected amounts too. A tax_max_nights of 0 means no limit: ten nights are all taxed under it,
// as the "no limit" case shows.
Settings example1_settings() {
    Settings st;
    st.airbnb_platform = 14;
    st.pm = 20;
    st.cedolare = 21;
    st.cleaning = 0;
    st.city_tax_pppn = 2;
    st.tax_max_nights = 0;
    st.pm_mode = "percentage";
    st.pm_basis = "minus_platform";
    return st;
}

// Differs from the first settings in every branch that matters: taxed nights are capped at 3, the
// fee adds a fixed 25 to its percentage, and both the commission and the cedolare come off the
// base of that fee.
Settings example2_settings() {
    Settings st;
    st.booking_platform = 16;
    st.pm = 10;
    st.cedolare = 21;
    st.cleaning = 40;
    st.city_tax_pppn = 1.5;
    st.tax_max_nights = 3;
    st.pm_mode = "percentage_fixed_booking";
    st.pm_basis = "minus_both";
    st.pm_fixed_booking = 25;
    return st;
}

// Sets no guests and no taxes, so a case that adds nothing is computed for one taxable adult. For
// 1 to 5 March at 2 a night that gives a city tax of 8, which several edge cases count on.
BookingInput stay(const char* platform, double gross, Date in, Date out) {
    BookingInput b;
    b.platform = platform;
    b.gross = gross;
    b.checkin = in;
    b.checkout = out;
    return b;
}

// Checks only the keys listed in want, so a case may name just the figures it is about. It must
// return void because ASSERT_NE leaves the function on failure; that ends this case alone, and the
// calling loop goes on to the next one.
void expect_figures(const BookingFigures& f, const Expect& want, const std::string& name) {
    auto got = fields(f);
    for (const auto& [key, v] : want) {
        // Points into got, which therefore has to stay alive as a named variable until the
        // comparisons below are done.
        const Value* g = nullptr;
        for (const auto& [k, gv] : got)
            if (key == k) g = &gv;
        ASSERT_NE(g, nullptr) << name << ": no key " << key;
        // The type of the expected value picks the comparison. An amount has to be written as 16.0
        // to get the tolerance of 1e-9; a plain 16 would be compared as an integer.
        if (v.is_text())
            EXPECT_EQ(g->text(), v.as_text()) << name << ": " << key;
        else if (v.is_int())
            EXPECT_EQ(g->as_int(), v.as_int()) << name << ": " << key;
        else
            EXPECT_NEAR(g->as_real(), v.as_real(), 1e-9) << name << ": " << key;
    }
}

// Filled by position in the tables below, so the order of the fields matters. The name appears in
// each failure message, since all cases of a table run inside one test.
struct CalcCase {
    std::string name;
    BookingInput in;
    Settings st;
    Expect want;
};

std::vector<CalcCase> worked_examples() {
    std::vector<CalcCase> cases;

    BookingInput b1 = stay("Airbnb", 500, {2024, 3, 1}, {2024, 3, 5});
    b1.extra = 10;
    b1.adults_taxable = 2;
    // City tax is 2 guests x 4 nights x 2 = 16, leaving a base of 484. The commission is 14% of
    // it, 67.76, and the cedolare 21%, 101.64. The fee is 20% of 484 - 67.76 = 416.24, so 83.248.
    // Net is 484 - 67.76 - 101.64 - 83.248 - 10 extra = 221.352.
    cases.push_back({"example 1",
                     b1,
                     example1_settings(),
                     {{"gross", 500.0},          {"nights", 4},
                      {"taxable_nights", 4},     {"taxable_guests", 2},
                      {"exempt_guests", 0},      {"total_guests", 2},
                      {"city_tax", 16.0},        {"base", 484.0},
                      {"platform", 67.76},       {"cedolare", 101.64},
                      {"pm_base", 416.24},       {"pm_percentage", 83.248},
                      {"pm_booking_fixed", 0.0}, {"pm", 83.248},
                      {"cleaning", 0.0},         {"pm_clean", 83.248},
                      {"extra", 10.0},           {"net", 221.352},
                      {"pm_mode", "percentage"}, {"pm_basis", "minus_platform"}}});

    BookingInput b2 = stay("Booking", 800, {2024, 5, 1}, {2024, 5, 6});
    b2.adults_taxable = 2;
    b2.minors_taxable = 1;
    b2.minors_exempt = 1;
    // The exempt minor counts in total_guests but pays no tax: 3 guests x 3 capped nights x 1.5 =
    // 13.5, base 786.5. Taking off 125.84 and 165.165 leaves a fee base of 495.495, and 10% of
    // that plus 25 is 74.5495. With 40 for cleaning, net is 495.495 - 114.5495 = 380.9455.
    Expect w2 = {{"nights", 5},
                 {"taxable_guests", 3},
                 {"exempt_guests", 1},
                 {"total_guests", 4},
                 {"adults_taxable", 2},
                 {"minors_taxable", 1},
                 {"minors_exempt", 1},
                 {"other_exempt", 0},
                 {"taxable_nights", 3},
                 {"city_tax", 13.5},
                 {"base", 786.5},
                 {"platform", 125.84},
                 {"cedolare", 165.165},
                 {"pm_base", 495.495},
                 {"pm_percentage", 49.5495},
                 {"pm_booking_fixed", 25.0},
                 {"pm", 74.5495},
                 {"cleaning", 40.0},
                 {"pm_clean", 114.5495},
                 {"net", 380.9455},
                 {"pm_mode", "percentage_fixed_booking"},
                 {"pm_basis", "minus_both"}};
    cases.push_back({"example 2", b2, example2_settings(), w2});

    BookingInput b3 = b2;
    // An entered fee replaces the total only. The percentage and fixed parts are still reported as
    // computed, while cleaning is added to the entered amount: 50 + 40 = 90, and net is 495.495 -
    // 90 = 405.495.
    b3.manual_pm = 50;
    cases.push_back({"example 3",
                     b3,
                     example2_settings(),
                     {{"pm", 50.0},
                      {"pm_percentage", 49.5495},
                      {"pm_booking_fixed", 25.0},
                      {"pm_clean", 90.0},
                      {"net", 405.495}}});

    Settings s4 = example1_settings();
    s4.pm_mode = "fixed_monthly";
    // Vrbo has no percentage of its own, so this general one applies: 15% of 296 is 44.4.
    s4.platform = 15;
    BookingInput b4 = stay("Vrbo", 300, {2024, 6, 10}, {2024, 6, 12});
    // Zero guests with no composition still counts as one taxable adult, hence a city tax of 1 x 2
    // nights x 2 = 4.
    b4.guests = 0;
    cases.push_back({"example 4",
                     b4,
                     s4,
                     {{"adults_taxable", 1},
                      {"total_guests", 1},
                      {"taxable_guests", 1},
                      {"nights", 2},
                      {"city_tax", 4.0},
                      {"base", 296.0},
                      {"platform", 44.4},
                      {"cedolare", 62.16},
                      {"pm_base", 251.6},
                      {"pm_percentage", 0.0},
                      {"pm", 0.0},
                      {"pm_clean", 0.0},
                      {"net", 189.44}}});
    return cases;
}

TEST(Calc, WorkedExamples) {
    for (const auto& c : worked_examples()) expect_figures(calc(c.in, c.st), c.want, c.name);
}

std::vector<CalcCase> edge_cases() {
    std::vector<CalcCase> cases;
    Settings st = example1_settings();
    const Date d1{2024, 3, 1}, d5{2024, 3, 5};

    BookingInput unreadable = stay("Airbnb", 500, d1, d5);
    // Without a check-in there are no nights and so no city tax, but the percentages still apply
    // to the whole 500: 70, 105, and a fee of 20% of 430 = 86.
    unreadable.checkin.reset();
    unreadable.adults_taxable = 2;
    cases.push_back({"unreadable check-in",
                     unreadable,
                     st,
                     {{"nights", 0},
                      {"city_tax", 0.0},
                      {"platform", 70.0},
                      {"cedolare", 105.0},
                      {"pm", 86.0}}});

    BookingInput three = stay("Airbnb", 100, d1, d5);
    // With no composition given, the plain guest count is taken as taxable adults: 3 x 4 nights x
    // 2 = 24.
    three.guests = 3;
    cases.push_back({"guests 3 without composition",
                     three,
                     st,
                     {{"adults_taxable", 3}, {"total_guests", 3}, {"city_tax", 24.0}}});

    BookingInput negative = stay("Airbnb", 100, d1, d5);
    // A negative count becomes 0. The exempt minor is enough to make a composition, so the 5 in
    // guests is ignored and neither the fallback to guests nor the one to a single adult applies.
    negative.adults_taxable = -2;
    negative.minors_exempt = 1;
    negative.guests = 5;
    cases.push_back({"negative adults, one exempt minor",
                     negative,
                     st,
                     {{"adults_taxable", 0},
                      {"minors_exempt", 1},
                      {"exempt_guests", 1},
                      {"taxable_guests", 0},
                      {"total_guests", 1},
                      {"city_tax", 0.0}}});

    Settings capped = st;
    capped.tax_max_nights = 7;
    BookingInput ten = stay("Airbnb", 1000, {2024, 3, 1}, {2024, 3, 11});
    ten.adults_taxable = 1;
    cases.push_back({"seven of ten nights taxed",
                     ten,
                     capped,
                     {{"nights", 10}, {"taxable_nights", 7}, {"city_tax", 14.0}}});
    // Same stay with tax_max_nights at 0: all ten nights are taxed, 10 x 2 = 20, against 7 x 2 =
    // 14 under the cap.
    cases.push_back({"no limit", ten, st, {{"taxable_nights", 10}, {"city_tax", 20.0}}});

    BookingInput entered = stay("Airbnb", 500, d1, d5);
    entered.city_tax = 20;
    cases.push_back({"entered city tax", entered, st, {{"city_tax", 20.0}, {"base", 480.0}}});
    BookingInput minus5 = entered;
    // Unlike an entered 20, which is used as it is, a negative tax counts as not entered and is
    // computed: 1 adult x 4 nights x 2 = 8.
    minus5.city_tax = -5;
    cases.push_back({"negative city tax computed", minus5, st, {{"city_tax", 8.0}}});

    BookingInput manual = stay("Airbnb", 500, d1, d5);
    // The entered commission also lowers the base of the fee: 500 - 8 tax = 492, minus 30.
    manual.manual_platform = 30;
    cases.push_back(
        {"manual commission", manual, st, {{"platform", 30.0}, {"pm_base", 492.0 - 30.0}}});
    BookingInput neg_manual = stay("Airbnb", 500, d1, d5);
    // A negative manual fee is kept, in contrast to a negative city tax, which is computed anew.
    neg_manual.manual_pm = -7;
    cases.push_back({"negative manual fee", neg_manual, st, {{"pm", -7.0}, {"pm_clean", -7.0}}});

    Settings monthly = st;
    // The monthly mode charges nothing on the single booking, but cleaning is still added, so
    // pm_clean is 35.
    monthly.pm_mode = "fixed_monthly";
    monthly.cleaning = 35;
    cases.push_back({"fixed monthly",
                     stay("Airbnb", 500, d1, d5),
                     monthly,
                     {{"pm", 0.0}, {"pm_percentage", 0.0}, {"pm_clean", 35.0}}});
    Settings unknown = monthly;
    // An unknown mode gives a fee of 0 and leaves out the fixed 10 set below, yet its text is
    // reported unchanged.
    unknown.pm_mode = "weekly";
    unknown.pm_fixed_booking = 10;
    cases.push_back({"mode outside the five",
                     stay("Airbnb", 500, d1, d5),
                     unknown,
                     {{"pm", 0.0}, {"pm_clean", 35.0}, {"pm_mode", "weekly"}}});

    BookingInput small = stay("Airbnb", 10, d1, d5);
    // The base stops at 0, so no percentage turns negative. Net does not start from that clamped
    // base: it shows the real shortfall, 10 - 15 = -5.
    small.city_tax = 15;
    cases.push_back(
        {"city tax above gross",
         small,
         st,
         {{"base", 0.0}, {"platform", 0.0}, {"cedolare", 0.0}, {"pm", 0.0}, {"net", -5.0}}});

    cases.push_back({"check-out before check-in",
                     stay("Airbnb", 100, d5, d1),
                     st,
                     {{"nights", 0}, {"city_tax", 0.0}}});

    Settings after_tax = st;
    after_tax.pm_basis = "gross_after_tax";
    // Gross 116 less a tax of 16 gives a round base of 100, so the next cases read directly: 100
    // after tax, 79 without the 21 of cedolare, 86 without the 14 of commission.
    BookingInput plain = stay("Airbnb", 116, d1, d5);
    plain.city_tax = 16;
    cases.push_back({"basis gross after tax", plain, after_tax, {{"pm_base", 100.0}}});
    Settings minus_ced = st;
    minus_ced.pm_basis = "minus_cedolare";
    cases.push_back({"basis minus cedolare", plain, minus_ced, {{"pm_base", 79.0}}});
    Settings odd = st;
    // An unknown basis is computed like minus_platform but keeps its own text in the result.
    odd.pm_basis = "odd";
    cases.push_back(
        {"basis outside the four", plain, odd, {{"pm_base", 86.0}, {"pm_basis", "odd"}}});
    Settings empty = st;
    // Empty codes are replaced by the defaults, and the defaults are what gets reported. The fee
    // is 20% of 86 = 17.2.
    empty.pm_mode = "";
    empty.pm_basis = "";
    cases.push_back({"empty codes",
                     plain,
                     empty,
                     {{"pm_base", 86.0},
                      {"pm", 17.2},
                      {"pm_mode", "percentage"},
                      {"pm_basis", "minus_platform"}}});
    return cases;
}

TEST(Calc, EdgeCases) {
    for (const auto& c : edge_cases()) expect_figures(calc(c.in, c.st), c.want, c.name);
}

TEST(Calc, PlatformTextsChooseTheirPercent) {
    // Three different percentages, so that a mixed-up choice shows. Any text other than the two
    // named platforms, the empty one included, takes the general percentage.
    Settings st = example1_settings();
    st.booking_platform = 10;
    st.airbnb_platform = 20;
    st.platform = 30;
    const std::pair<const char*, double> cases[] = {
        {"Booking", 10}, {"Airbnb", 20}, {"Vrbo", 30}, {"", 30}};
    for (const auto& [p, pct] : cases) {
        // Without dates there is no city tax, so the base stays 100 and the commission equals the
        // percentage.
        BookingInput b;
        b.platform = p;
        b.gross = 100;
        EXPECT_NEAR(calc(b, st).platform, pct, 1e-9) << p;
    }
}

TEST(Calc, FromStoredRowReadsTextAmountsAndDates) {
    test::ModelDb db;
    auto pid = db.property(
        "Casa", {{"airbnb_platform", 14}, {"pm", 20}, {"cedolare", 21}, {"city_tax_pppn", 2}});
    // The stay of example 1 as loose text: a decimal comma, two date formats, and null or empty
    // optional amounts. These must read as not entered, not as 0, or the commission and fee would
    // vanish and net would miss 221.352.
    auto id = db.booking(pid, {{"platform", "Airbnb"},
                               {"gross", "500,0"},
                               {"extra", "10"},
                               {"checkin", "01/03/2024"},
                               {"checkout", "2024-3-5"},
                               {"adults_taxable", 2},
                               {"guests", Value()},
                               {"city_tax", Value()},
                               {"manual_platform", Value()},
                               {"manual_pm", ""}});
    auto row = db.store().one("SELECT * FROM bookings WHERE id = ?", {id});
    ASSERT_TRUE(row);
    BookingInput in = BookingInput::from_row(*row);
    EXPECT_EQ(in.property_id, pid);
    EXPECT_DOUBLE_EQ(in.gross, 500);
    BookingFigures f = calc(db.store(), *row);
    EXPECT_EQ(f.nights, 4);
    EXPECT_NEAR(f.net, 221.352, 1e-9);

    // guests empty falls back to one taxable adult
    auto id2 = db.booking(pid, {{"gross", 100}, {"guests", Value()}});
    auto row2 = db.store().one("SELECT * FROM bookings WHERE id = ?", {id2});
    EXPECT_EQ(calc(db.store(), *row2).adults_taxable, 1);
}

TEST(Calc, JsonKeysInOrder) {
    // The expected list is not alphabetical, and a plain nlohmann::json sorts its keys, so this
    // holds only while to_json returns a type that keeps insertion order.
    auto j = to_json(calc(worked_examples()[0].in, worked_examples()[0].st));
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"gross",
                                              "city_tax",
                                              "base",
                                              "platform",
                                              "pm",
                                              "pm_percentage",
                                              "pm_booking_fixed",
                                              "pm_base",
                                              "pm_mode",
                                              "pm_basis",
                                              "cleaning",
                                              "pm_clean",
                                              "cedolare",
                                              "extra",
                                              "net",
                                              "nights",
                                              "taxable_nights",
                                              "taxable_guests",
                                              "exempt_guests",
                                              "adults_taxable",
                                              "minors_taxable",
                                              "minors_exempt",
                                              "other_exempt",
                                              "total_guests"}));
    // Counts must come out as JSON integers, not as 4.0.
    EXPECT_TRUE(j["nights"].is_number_integer());
    EXPECT_EQ(j["pm_mode"], "percentage");
}

}  // namespace
}  // namespace rr
