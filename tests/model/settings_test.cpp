#include "model/settings.h"

#include <gtest/gtest.h>

#include "base/names.h"
#include "base/numbers.h"
#include "model_fixture.h"

namespace rr {
namespace {

using test::ModelDb;

TEST(PropMap, DuplicateNameStandsOnceAtFirstPlaceWithLastId) {
    PropMap m({{"Alfa", 1}, {"Casa", 2}, {"Beta", 3}, {"Casa", 4}});
    EXPECT_EQ(m.names(), (std::vector<std::string>{"Alfa", "Casa", "Beta"}));
    EXPECT_EQ(m.find("Casa"), 4);
    EXPECT_EQ(m.size(), 3u);
}

TEST(Props, OrdersByteWiseAndBuildsMap) {
    ModelDb db;
    auto bravo = db.property("bravo");
    auto ecole = db.property(
        "\xC3\x88"
        "cole");  // È
    auto zeta = db.property("Zeta");
    auto alpha = db.property("Alpha");
    auto zeta2 = db.property("Zeta");
    auto r = props(db.store());
    ASSERT_EQ(r.rows.size(), 5u);
    EXPECT_EQ(r.map.names(), (std::vector<std::string>{"Alpha", "Zeta", "bravo",
                                                       "\xC3\x88"
                                                       "cole"}));
    EXPECT_EQ(r.map.find("Alpha"), alpha);
    EXPECT_EQ(r.map.find("bravo"), bravo);
    EXPECT_EQ(r.map.find("\xC3\x88"
                         "cole"),
              ecole);
    auto z = r.map.find("Zeta");
    ASSERT_TRUE(z);
    EXPECT_TRUE(*z == zeta || *z == zeta2);
    // The id is the one of the row read last under that name.
    std::int64_t last = 0;
    for (const auto& row : r.rows)
        if (row["name"].text() == "Zeta") last = row["id"].as_int();
    EXPECT_EQ(*z, last);
}

TEST(PropId, NothingForAllGeneralEmptyAndUnknown) {
    PropMap m({{"Casa Blu", 7}});
    EXPECT_EQ(prop_id(m, "Casa Blu"), 7);
    for (const char* choice : {ALL, GENERAL, "", "Casa Rossa", "casa blu"})
        EXPECT_FALSE(prop_id(m, choice).has_value()) << choice;
}

TEST(Setting, OwnRowElseGlobalRow) {
    ModelDb db;
    db.global("pm", 33);
    auto own = db.property("Own", {{"pm", 12}, {"pm_mode", "fixed_booking"}});
    auto bare = db.property("Bare", {}, false);
    Store& s = db.store();
    EXPECT_EQ(num(setting(s, own)["pm"]), 12);
    EXPECT_EQ(settings_of(s, own).mode(), "fixed_booking");
    for (auto pid : {std::optional<std::int64_t>{}, std::optional<std::int64_t>{0},
                     std::optional<std::int64_t>{bare}, std::optional<std::int64_t>{999}}) {
        Row r = setting(s, pid);
        EXPECT_TRUE(r.has("id"));
        EXPECT_EQ(num(r["pm"]), 33);
    }
}

TEST(Settings, FromRowReadsThroughNumAndDefaultsEmptyCodes) {
    ModelDb db;
    auto pid = db.property("P", {{"platform", "12,5"},
                                 {"cedolare", "abc"},
                                 {"tax_max_nights", "7.9"},
                                 {"pm_mode", ""},
                                 {"pm_basis", Value()}});
    Settings st = settings_of(db.store(), pid);
    EXPECT_DOUBLE_EQ(st.platform, 12.5);
    EXPECT_DOUBLE_EQ(st.cedolare, 0);
    EXPECT_EQ(st.tax_max_nights, 7);
    EXPECT_EQ(st.mode(), "percentage");
    EXPECT_EQ(st.basis(), "minus_platform");
}

TEST(PlatformPct, BookingBeforeAirbnbElseGeneric) {
    Settings st;
    st.platform = 11;
    st.booking_platform = 16;
    st.airbnb_platform = 14;
    const std::pair<const char*, double> cases[] = {
        {"Booking", 16},
        {"booking.com", 16},
        {"BOOKING DIRECT", 16},
        {"Airbnb via Booking", 16},
        {"Airbnb", 14},
        {"AIRBNB", 14},
        {"Vrbo", 11},
        {"iCal", 11},
        {"CSV", 11},
        {"", 11},
    };
    for (const auto& [text, pct] : cases) EXPECT_EQ(platform_pct(text, st), pct) << text;
}

TEST(FeeOptions, TablesInOrder) {
    const auto& modes = pm_mode_options();
    ASSERT_EQ(modes.size(), 5u);
    EXPECT_STREQ(modes[0].code, "percentage");
    EXPECT_STREQ(modes[4].label, "Percentuale + importo fisso per prenotazione");
    const auto& bases = pm_basis_options();
    ASSERT_EQ(bases.size(), 4u);
    EXPECT_STREQ(bases[0].code, "gross_after_tax");
    EXPECT_STREQ(bases[3].label, "Lordo meno tassa, commissione piattaforma e cedolare");
}

TEST(FeeOptions, LabelsAndCodesFallBack) {
    EXPECT_EQ(pm_mode_label("fixed_booking"), "Importo fisso per prenotazione");
    EXPECT_EQ(pm_mode_label(""), "Percentuale");
    EXPECT_EQ(pm_mode_label("weekly"), "weekly");
    EXPECT_EQ(pm_basis_label(""), "Lordo meno tassa e commissione piattaforma");
    EXPECT_EQ(pm_basis_label("minus_cedolare"), "Lordo meno tassa e cedolare secca");
    EXPECT_EQ(pm_basis_label("odd"), "odd");

    EXPECT_EQ(pm_mode_code("Percentuale + importo fisso mensile"), "percentage_fixed_monthly");
    EXPECT_EQ(pm_mode_code("fixed_monthly"), "fixed_monthly");
    EXPECT_EQ(pm_mode_code("Mensile"), "percentage");
    EXPECT_EQ(pm_mode_code(""), "percentage");
    EXPECT_EQ(pm_basis_code("Lordo meno tassa di soggiorno"), "gross_after_tax");
    EXPECT_EQ(pm_basis_code("minus_both"), "minus_both");
    EXPECT_EQ(pm_basis_code("lordo"), "minus_platform");
}

}  // namespace
}  // namespace rr
