#include "model/settings_form.h"

#include <gtest/gtest.h>

#include "base/names.h"
#include "model_fixture.h"

namespace rr {
namespace {

TEST(SettingNumberText, ShortestExactFormWithoutExponent) {
    struct Case {
        Value v;
        bool real;
        const char* text;
    };
    const Case cases[] = {
        {15.0, true, "15.0"},
        {2.5, true, "2.5"},
        {15, true, "15.0"},
        {0.0, true, "0.0"},
        {-7.25, true, "-7.25"},
        {0.1 + 0.2, true, "0.30000000000000004"},
        {1e20, true, "100000000000000000000.0"},
        {1e-7, true, "0.0000001"},
        {10, false, "10"},
        {-3, false, "-3"},
        {10.0, false, "10"},
        {7.5, false, "7.5"},
        {Value(), true, "0"},
        {Value(), false, "0"},
        {"abc", true, "abc"},
    };
    for (const Case& c : cases) EXPECT_EQ(setting_number_text(c.v, c.real), c.text) << c.text;
}

class SettingsForm : public ::testing::Test {
  protected:
    test::ModelDb db;
    Store& s = db.store();

    Row global() { return *s.one("SELECT * FROM settings WHERE id = 1"); }
    std::optional<Row> own(std::int64_t pid) {
        return s.one("SELECT * FROM property_settings WHERE property_id = ?", {pid});
    }
    PropMap map() { return props(s).map; }
    // The form of the stored global row with some entries changed.
    SettingsFormTexts global_form(const std::map<std::string, std::string>& changes = {}) {
        SettingsFormTexts f = settings_form_texts(global());
        for (const auto& [k, v] : changes) f.entries[k] = v;
        return f;
    }
};

TEST_F(SettingsForm, FreshGlobalRowShowsItsNumberForms) {
    SettingsFormTexts f = settings_form_texts(global());
    const std::map<std::string, std::string> entries{
        {"platform", "15.0"}, {"booking", "15.0"},  {"airbnb", "14.0"},
        {"pm", "20.0"},       {"cedolare", "21.0"}, {"cleaning", "0.0"},
        {"tax", "0.0"},       {"tax_age", "0"},     {"tax_max_nights", "0"}};
    EXPECT_EQ(f.entries, entries);
    EXPECT_FALSE(f.children_exempt);
    EXPECT_EQ(f.mode, "Percentuale");
    EXPECT_EQ(f.basis, "Lordo meno tassa e commissione piattaforma");
    EXPECT_EQ(f.fixed_monthly, "0.0");
    EXPECT_EQ(f.fixed_booking, "0.0");
    EXPECT_EQ(settings_entry_keys().size(), 9u);
    EXPECT_EQ(setting_columns().size(), 14u);
}

TEST_F(SettingsForm, StoredOddValuesShowAsTheirText) {
    db.global("pm_mode", "");
    db.global("pm_basis", "weekly");
    db.global("pm_fixed_monthly", Value());
    db.global("pm_fixed_booking", "12,5");
    db.global("cleaning", Value());
    db.global("tax_exempt_age", 12);
    db.global("lodgify_children_exempt", 2);
    SettingsFormTexts f = settings_form_texts(global());
    EXPECT_EQ(f.mode, "Percentuale") << "an empty code shows the default";
    EXPECT_EQ(f.basis, "valore non riconosciuto (weekly)") << "an unknown code is said so";
    EXPECT_EQ(f.fixed_monthly, "0.0");
    EXPECT_EQ(f.fixed_booking, "12.5") << "fixed amounts go through num";
    EXPECT_EQ(f.entries["cleaning"], "0");
    EXPECT_EQ(f.entries["tax_age"], "12");
    EXPECT_TRUE(f.children_exempt);
}

TEST_F(SettingsForm, ReadingTheTypedTexts) {
    SettingsFormTexts f;
    f.entries = {{"platform", "12,5"}, {"booking", "abc"},  {"airbnb", " 16 "},
                 {"pm", "-4"},         {"cedolare", "1e1"}, {"cleaning", "1.234,5"},
                 {"tax", "2,5"},       {"tax_age", "-3"},   {"tax_max_nights", "7.9"}};
    f.children_exempt = true;
    f.mode = "Percentuale + importo fisso mensile";
    f.basis = "non una base";
    f.fixed_monthly = "150,5";
    f.fixed_booking = "";
    const std::vector<Value> expected{12.5,
                                      0.0,
                                      16.0,
                                      -4.0,
                                      10.0,
                                      0.0,
                                      2.5,
                                      0,
                                      7,
                                      1,
                                      "percentage_fixed_monthly",
                                      "minus_platform",
                                      150.5,
                                      0.0};
    EXPECT_EQ(read_settings_form(f), expected);
}

TEST_F(SettingsForm, AllUpdatesOnlyTheGlobalRow) {
    const std::int64_t own_id = db.property("Own", {{"airbnb_platform", 10.0}});
    const std::int64_t bare = db.property("Bare", {}, false);
    SettingsOutcome out = save_settings(s, map(), ALL, global_form({{"airbnb", "16"}}));
    ASSERT_TRUE(out.written);
    EXPECT_EQ(out.notice.kind, Notice::Kind::information);
    EXPECT_EQ(out.notice.title, "Impostazioni");
    EXPECT_EQ(out.notice.text, "Impostazioni salvate");
    EXPECT_EQ(global()["airbnb_platform"], Value(16.0));
    EXPECT_EQ(global()["pm"], Value(20.0));
    EXPECT_EQ((*own(own_id))["airbnb_platform"], Value(10.0));
    EXPECT_FALSE(own(bare));
    EXPECT_EQ(settings_of(s, bare).airbnb_platform, 16) << "it follows the new default";
}

TEST_F(SettingsForm, ApartmentWithoutItsOwnRowGetsOneWithAllFourteen) {
    db.global("pm_fixed_booking", 5.0);
    const std::int64_t bare = db.property("Bare", {}, false);
    SettingsFormTexts f = settings_form_texts(setting(s, bare));
    EXPECT_EQ(f, settings_form_texts(global())) << "the global values are shown";
    f.entries["pm"] = "12,5";
    f.mode = "Importo fisso per prenotazione";
    ASSERT_TRUE(save_settings(s, map(), "Bare", f).written);
    auto row = own(bare);
    ASSERT_TRUE(row);
    const std::vector<Value> expected{
        15.0, 15.0, 14.0, 12.5, 21.0, 0.0, 0.0, 0, 0, 0, "fixed_booking", "minus_platform",
        0.0,  5.0};
    for (std::size_t i = 0; i < setting_columns().size(); ++i)
        EXPECT_EQ((*row)[setting_columns()[i].name], expected[i]) << setting_columns()[i].name;
    EXPECT_EQ(global()["pm"], Value(20.0));

    f.entries["pm"] = "30";
    f.fixed_booking = "abc";
    ASSERT_TRUE(save_settings(s, map(), "Bare", f).written);
    EXPECT_EQ((*own(bare))["pm"], Value(30.0));
    EXPECT_EQ((*own(bare))["pm_fixed_booking"], Value(0.0));
    EXPECT_EQ(s.all("SELECT * FROM property_settings").size(), 1u);
}

TEST_F(SettingsForm, ANameThatNoLongerNamesAnApartmentWritesNothing) {
    db.property("Old", {{"pm", 25.0}});
    const PropMap before = map();
    s.run("UPDATE properties SET name = 'New'");
    const PropMap after = map();
    for (const char* choice : {"Gone", GENERAL}) {
        SettingsOutcome out = save_settings(s, after, choice, global_form({{"pm", "99"}}));
        EXPECT_FALSE(out.written);
        EXPECT_EQ(out.notice.kind, Notice::Kind::warning);
        EXPECT_EQ(out.notice.title, "Impostazioni");
        EXPECT_EQ(out.notice.text, "L'appartamento selezionato non esiste più.");
    }
    EXPECT_EQ(global()["pm"], Value(20.0)) << "the defaults are not overwritten";
    EXPECT_EQ(s.one("SELECT pm FROM property_settings")->get("pm"), Value(25.0));
    ASSERT_TRUE(save_settings(s, before, "Old", global_form({{"pm", "30"}})).written)
        << "the map of the last refresh still knows the id";
    EXPECT_EQ(s.one("SELECT pm FROM property_settings")->get("pm"), Value(30.0));
}

TEST_F(SettingsForm, MissingGlobalRowIsWrittenAgain) {
    const SettingsFormTexts f = global_form({{"pm", "22"}});
    s.run("DELETE FROM settings");
    ASSERT_TRUE(save_settings(s, map(), "", f).written);
    EXPECT_EQ(global()["pm"], Value(22.0));
    EXPECT_EQ(global()["pm_mode"], Value("percentage"));
}

}  // namespace
}  // namespace rr
