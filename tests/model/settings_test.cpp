#include "model/settings.h"

#include <gtest/gtest.h>

#include "base/names.h"
#include "base/numbers.h"
#include "model_fixture.h"
#include "store/settings_columns.h"

namespace rr {
namespace {

using test::ModelDb;

TEST(PropMap, DuplicateNameStandsForEachByIdAndFindsTheLastAsItStands) {
    PropMap m({{"Alfa", 1}, {"Casa", 2}, {"Beta", 3}, {"Casa", 4}});
    EXPECT_EQ(m.names(), (std::vector<std::string>{"Alfa", "Casa (#2)", "Beta", "Casa (#4)"}));
    EXPECT_EQ(m.find("Casa"), 4);
    EXPECT_EQ(m.find("Casa (#2)"), 2);
    EXPECT_EQ(m.find("Casa (#4)"), 4);
    EXPECT_EQ(m.size(), 4u);
}

// Two apartments of one name are told apart by their city, or by their id
// where the city does not do it; the name alone names neither.
TEST(PropMap, ShownFormsTellApartmentsOfOneNameApart) {
    auto row = [](std::int64_t id, const char* name, Value city) {
        static const auto cols =
            std::make_shared<const Row::Columns>(Row::Columns{"id", "name", "city"});
        return Row(cols, {Value(static_cast<long long>(id)), Value(name), city});
    };
    const PropMap m = PropMap::from_rows(
        {row(3, "Casa Blu", Value("Roma")), row(7, "Casa Blu", Value(" Milano ")),
         row(9, "Casa Blu", Value()), row(11, "Casa Verde", Value("Roma")),
         row(12, "Attico", Value("Torino")), row(13, "Attico", Value("Torino"))});
    const struct {
        const char* choice;
        std::optional<std::int64_t> id;
    } cases[] = {
        {"Casa Blu (Roma)", 3},
        {"Casa Blu (Milano)", 7},
        {"Casa Blu (#9)", 9},
        {"Casa Blu (#3)", 3},
        {"Casa Verde", 11},
        {"Casa Verde (Roma)", 11},
        {"Casa Verde (#11)", 11},
        {"Attico (#13)", 13},
        {"Attico (Torino)", std::nullopt},
        {"Casa Blu (Napoli)", std::nullopt},
        {"Casa Blu (#11)", std::nullopt},
        {"Casa Blu (#99)", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(m.find(c.choice), c.id) << c.choice;
    EXPECT_EQ(m.same_name("Casa Blu"),
              (std::vector<std::string>{"Casa Blu (Roma)", "Casa Blu (Milano)", "Casa Blu (#9)"}));
    EXPECT_EQ(m.same_name("Attico"), (std::vector<std::string>{"Attico (#12)", "Attico (#13)"}));
    EXPECT_TRUE(m.same_name("Casa Verde").empty());
    EXPECT_EQ(same_name_text("Casa Blu", {"Casa Blu (Roma)", "Casa Blu (Milano)"}),
              "Più immobili si chiamano Casa Blu: Casa Blu (Roma), Casa Blu (Milano).");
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
    EXPECT_EQ(r.map.names(),
              (std::vector<std::string>{"Alpha", "Zeta (#" + std::to_string(zeta) + ")",
                                        "Zeta (#" + std::to_string(zeta2) + ")", "bravo",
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
    EXPECT_EQ(pm_mode_label("weekly"), "valore non riconosciuto (weekly)");
    EXPECT_EQ(pm_basis_label(""), "Lordo meno tassa e commissione piattaforma");
    EXPECT_EQ(pm_basis_label("minus_cedolare"), "Lordo meno tassa e cedolare secca");
    EXPECT_EQ(pm_basis_label("odd"), "valore non riconosciuto (odd)");

    EXPECT_EQ(pm_mode_code("Percentuale + importo fisso mensile"), "percentage_fixed_monthly");
    EXPECT_EQ(pm_mode_code("fixed_monthly"), "fixed_monthly");
    EXPECT_EQ(pm_mode_code("Mensile"), "percentage");
    EXPECT_EQ(pm_mode_code(""), "percentage");
    EXPECT_EQ(pm_basis_code("Lordo meno tassa di soggiorno"), "gross_after_tax");
    EXPECT_EQ(pm_basis_code("minus_both"), "minus_both");
    EXPECT_EQ(pm_basis_code("lordo"), "minus_platform");
}

// The schema of both settings tables is the one table of setting columns.
TEST(SettingColumns, SchemaOfBothTablesComesFromTheTable) {
    ModelDb db;
    Store& s = db.store();
    auto info = [&](const char* table) {
        return s.all("SELECT name, type, dflt_value FROM pragma_table_info(?) ORDER BY cid",
                     {table});
    };
    const auto& cols = setting_columns();
    auto ps = info("property_settings");
    ASSERT_EQ(ps.size(), cols.size() + 1);
    EXPECT_EQ(ps[0]["name"].text(), "property_id");
    for (std::size_t i = 0; i < cols.size(); ++i) {
        EXPECT_EQ(ps[i + 1]["name"].text(), cols[i].name);
        EXPECT_EQ(ps[i + 1]["type"].text(), sql_type(cols[i].type)) << cols[i].name;
        EXPECT_EQ(ps[i + 1]["dflt_value"].text(), cols[i].property_default) << cols[i].name;
    }
    // settings: id, the four first columns, then the others in table order.
    std::vector<std::string> want{"id"};
    for (const auto& c : cols)
        if (c.first_in_settings) want.push_back(c.name);
    for (const auto& c : cols)
        if (!c.first_in_settings) want.push_back(c.name);
    auto g = info("settings");
    ASSERT_EQ(g.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(g[i]["name"].text(), want[i]);
    for (const auto& c : cols) {
        for (const Row& r : g) {
            if (r["name"].text() != c.name) continue;
            EXPECT_EQ(r["type"].text(), sql_type(c.type)) << c.name;
            EXPECT_EQ(r["dflt_value"].text(), c.global_default) << c.name;
        }
    }
    EXPECT_STREQ(cols[0].property_default, "0");  // platform: 0 per apartment, 15 globally
    EXPECT_STREQ(cols[0].global_default, "15");
}

TEST(SettingColumns, EveryColumnReachesItsOwnMember) {
    ModelDb db;
    auto pid = db.property("P", {{"platform", 1.5},
                                 {"booking_platform", 2.5},
                                 {"airbnb_platform", 3.5},
                                 {"pm", 4.5},
                                 {"cedolare", 5.5},
                                 {"cleaning", 6.5},
                                 {"city_tax_pppn", 7.5},
                                 {"tax_exempt_age", 8},
                                 {"tax_max_nights", 9},
                                 {"lodgify_children_exempt", 1},
                                 {"pm_mode", "fixed_booking"},
                                 {"pm_basis", "minus_both"},
                                 {"pm_fixed_monthly", 13.5},
                                 {"pm_fixed_booking", 14.5}});
    Settings st = settings_of(db.store(), pid);
    EXPECT_EQ(st.platform, 1.5);
    EXPECT_EQ(st.booking_platform, 2.5);
    EXPECT_EQ(st.airbnb_platform, 3.5);
    EXPECT_EQ(st.pm, 4.5);
    EXPECT_EQ(st.cedolare, 5.5);
    EXPECT_EQ(st.cleaning, 6.5);
    EXPECT_EQ(st.city_tax_pppn, 7.5);
    EXPECT_EQ(st.tax_exempt_age, 8);
    EXPECT_EQ(st.tax_max_nights, 9);
    EXPECT_EQ(st.lodgify_children_exempt, 1);
    EXPECT_EQ(st.pm_mode.kind(), FeeMode::fixed_booking);
    EXPECT_EQ(st.pm_basis.kind(), FeeBasis::minus_both);
    EXPECT_EQ(st.pm_fixed_monthly, 13.5);
    EXPECT_EQ(st.pm_fixed_booking, 14.5);
}

TEST(SettingColumns, DefaultSettingsAreTheGlobalDefaults) {
    Settings d;
    EXPECT_EQ(d.platform, 15);
    EXPECT_EQ(d.booking_platform, 15);
    EXPECT_EQ(d.airbnb_platform, 14);
    EXPECT_EQ(d.pm, 20);
    EXPECT_EQ(d.cedolare, 21);
    EXPECT_EQ(d.cleaning, 0);
    EXPECT_EQ(d.mode(), "percentage");
    EXPECT_EQ(d.basis(), "minus_platform");
    // A new file's global row reads as the defaults, column by column.
    ModelDb db;
    Settings g = settings_of(db.store(), std::nullopt);
    EXPECT_EQ(g.platform, d.platform);
    EXPECT_EQ(g.booking_platform, d.booking_platform);
    EXPECT_EQ(g.airbnb_platform, d.airbnb_platform);
    EXPECT_EQ(g.pm, d.pm);
    EXPECT_EQ(g.cedolare, d.cedolare);
    EXPECT_EQ(g.pm_mode, d.pm_mode);
    EXPECT_EQ(g.pm_basis, d.pm_basis);
    // The fee tables' defaults are the columns' defaults.
    for (const auto& c : setting_columns()) {
        if (std::string_view(c.name) == "pm_mode") {
            EXPECT_EQ(ModeCode().code(), setting_default(c, false).text());
        }
        if (std::string_view(c.name) == "pm_basis") {
            EXPECT_EQ(BasisCode().code(), setting_default(c, true).text());
        }
    }
}

TEST(FeeOptions, OneTableGivesKindsCodesAndLabels) {
    ASSERT_EQ(fee_modes().size(), pm_mode_options().size());
    for (std::size_t i = 0; i < fee_modes().size(); ++i) {
        const auto& c = fee_modes()[i];
        EXPECT_EQ(static_cast<std::size_t>(c.kind), i);
        EXPECT_EQ(ModeCode(c.code).kind(), c.kind);
        EXPECT_EQ(ModeCode(c.code).label(), c.label);
        EXPECT_EQ(pm_mode_code(c.label), c.code);
    }
    for (const auto& c : fee_bases()) {
        EXPECT_EQ(BasisCode(c.code).kind(), c.kind);
        EXPECT_EQ(pm_basis_label(c.code), c.label);
    }
}

}  // namespace
}  // namespace rr
