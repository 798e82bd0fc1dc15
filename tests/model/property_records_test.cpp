#include "model/property_records.h"

#include <gtest/gtest.h>

#include "base/numbers.h"
#include "store/store.h"
#include "support/temp_dir.h"

namespace rr {
namespace {

class PropertyRecords : public ::testing::Test {
  protected:
    test::TempDir dir;
    Store s{dir / "rr.db"};

    PropertyFields named(const std::string& name, const std::string& city = "") {
        PropertyFields f;
        f.name = name;
        f.city = city;
        return f;
    }
    std::int64_t add(const PropertyFields& f) {
        PropertyOutcome out = add_property(s, f);
        EXPECT_TRUE(out.written) << out.notice.text;
        return out.id.value_or(0);
    }
    Row prop(std::int64_t id) {
        return s.one("SELECT * FROM properties WHERE id = ?", {id}).value_or(Row());
    }
    std::optional<Row> own_settings(std::int64_t id) {
        return s.one("SELECT * FROM property_settings WHERE property_id = ?", {id});
    }
    std::int64_t count(const char* table) {
        return s.one(std::string("SELECT count(*) AS n FROM ") + table)->get("n").as_int();
    }
};

TEST_F(PropertyRecords, AddStoresTextsAsTypedAndSeedsAllFourteenFromGlobal) {
    s.run(
        "UPDATE settings SET platform = 17, booking_platform = 16.5, airbnb_platform = 13, "
        "pm = 22, cedolare = 10, cleaning = 35, city_tax_pppn = 2.5, tax_exempt_age = 12, "
        "tax_max_nights = 7, lodgify_children_exempt = 0, pm_mode = 'fixed_booking', "
        "pm_basis = 'minus_both', pm_fixed_monthly = 150, pm_fixed_booking = 20 WHERE id = 1");
    PropertyFields f{"  Casa Blu ", " Via Roma 1", "Rossi",  " Roma ", "IT123", "R9",
                     "Anna",        "3",           " note ", "",       "",      "AB12"};
    std::int64_t id = add(f);

    Row p = prop(id);
    for (const std::string& k : PropertyFields::keys()) {
        if (k == "beds" || k == "city_tax_period" || k == "city_tax_due_days") continue;
        EXPECT_EQ(p[k].text(), f[k]) << k;
    }
    EXPECT_EQ(p["beds"], Value(3));
    // Left empty: the comune's usual terms.
    EXPECT_EQ(p["city_tax_period"].text(), "quarterly");
    EXPECT_EQ(p["city_tax_due_days"], Value(15));

    auto st = own_settings(id);
    ASSERT_TRUE(st);
    const std::pair<const char*, Value> expected[] = {
        {"platform", 17.0},           {"booking_platform", 16.5},
        {"airbnb_platform", 13.0},    {"pm", 22.0},
        {"cedolare", 10.0},           {"cleaning", 35.0},
        {"city_tax_pppn", 2.5},       {"tax_exempt_age", 12},
        {"tax_max_nights", 7},        {"lodgify_children_exempt", 0},
        {"pm_mode", "fixed_booking"}, {"pm_basis", "minus_both"},
        {"pm_fixed_monthly", 150.0},  {"pm_fixed_booking", 20.0},
    };
    for (const auto& [col, v] : expected) EXPECT_EQ(num((*st)[col]), num(v)) << col;
    EXPECT_EQ((*st)["pm_mode"].text(), "fixed_booking");
    EXPECT_EQ((*st)["pm_basis"].text(), "minus_both");
}

TEST_F(PropertyRecords, AddInCiampinoForcesAgeTenAndChildrenExemptWhateverGlobalSays) {
    s.run("UPDATE settings SET tax_exempt_age = 14, lodgify_children_exempt = 0 WHERE id = 1");
    int n = 0;
    for (const char* city : {"  CIAMPINO ", "Ciampino", "ciampino"}) {
        std::int64_t id = add(named("Casa " + std::to_string(++n), city));
        auto st = own_settings(id);
        ASSERT_TRUE(st);
        EXPECT_EQ((*st)["tax_exempt_age"].as_int(), 10) << city;
        EXPECT_EQ((*st)["lodgify_children_exempt"].as_int(), 1) << city;
        EXPECT_EQ(prop(id)["city"].text(), city);
    }
    std::int64_t other = add(named("Fuori", "Ciampino Alta"));
    EXPECT_EQ((*own_settings(other))["tax_exempt_age"].as_int(), 14);
    EXPECT_EQ((*own_settings(other))["lodgify_children_exempt"].as_int(), 0);
}

TEST_F(PropertyRecords, AddFallsBackToDefaultCodesWhenGlobalOnesAreEmpty) {
    s.run("UPDATE settings SET pm_mode = '', pm_basis = NULL WHERE id = 1");
    auto st = own_settings(add(named("A")));
    EXPECT_EQ((*st)["pm_mode"].text(), "percentage");
    EXPECT_EQ((*st)["pm_basis"].text(), "minus_platform");
}

TEST_F(PropertyRecords, AddLeavesAnExistingSettingsRowForTheNewIdUntouched) {
    s.run("INSERT INTO property_settings (property_id, pm, tax_exempt_age) VALUES (1, 33, 4)");
    std::int64_t id = add(named("A", "Ciampino"));
    ASSERT_EQ(id, 1);
    auto st = own_settings(id);
    EXPECT_EQ(num((*st)["pm"]), 33);
    EXPECT_EQ((*st)["tax_exempt_age"].as_int(), 4);
}

TEST_F(PropertyRecords, BedsAreTheWholePartOfTheNumberRead) {
    const std::pair<const char*, std::int64_t> cases[] = {
        {"2,9", 2}, {"2.9", 2}, {"abc", 0}, {"", 0}, {" 4 ", 4}, {"-1,5", -1}, {"1e1", 10}};
    for (const auto& [text, beds] : cases) {
        PropertyFields f = named(std::string("Beds ") + text);
        f.beds = text;
        EXPECT_EQ(prop(add(f))["beds"].as_int(), beds) << text;
    }
}

TEST_F(PropertyRecords, AddRefusesEmptyAndDuplicateNames) {
    add(named("Casa Blu"));
    struct Case {
        const char* name;
        const char* text;
    } cases[] = {
        {"", "Inserisci il nome"},
        {"   ", "Inserisci il nome"},
        {"Casa Blu", "Esiste già un altro immobile con questo nome."},
        {"  casa BLU  ", "Esiste già un altro immobile con questo nome."},
    };
    for (const Case& c : cases) {
        PropertyOutcome out = add_property(s, named(c.name));
        EXPECT_FALSE(out.written) << c.name;
        EXPECT_EQ(out.notice.kind, Notice::Kind::warning);
        EXPECT_EQ(out.notice.title, "Immobili");
        EXPECT_EQ(out.notice.text, c.text);
    }
    EXPECT_EQ(count("properties"), 1);
    EXPECT_EQ(count("property_settings"), 1);
    // Only ASCII letters fold: an accented capital is another name.
    EXPECT_TRUE(add_property(s, named("CASA BLÙ")).written);
    EXPECT_TRUE(add_property(s, named("Casa Blù")).written);
}

TEST_F(PropertyRecords, AddRefusesANameStoredWithBlanks) {
    add(named("  Villa  "));
    EXPECT_FALSE(add_property(s, named("villa")).written);
}

TEST_F(PropertyRecords, EditChecksSelectionNameAndDuplicatesInThatOrder) {
    std::int64_t a = add(named("Casa Rossa"));
    std::int64_t b = add(named("Casa Blu"));
    struct Case {
        std::vector<std::int64_t> selected;
        const char* name;
        const char* text;
    } cases[] = {
        {{}, "", "Seleziona un solo immobile da modificare."},
        {{a, b}, "Nuovo", "Seleziona un solo immobile da modificare."},
        {{b}, "  ", "Inserisci il nome dell'immobile."},
        {{b}, "casa rossa", "Esiste già un altro immobile con questo nome."},
        {{b}, " CASA ROSSA ", "Esiste già un altro immobile con questo nome."},
    };
    for (const Case& c : cases) {
        PropertyOutcome out = edit_property(s, c.selected, named(c.name));
        EXPECT_FALSE(out.written) << c.text;
        EXPECT_EQ(out.notice.kind, Notice::Kind::warning);
        EXPECT_EQ(out.notice.title, "Modifica immobile");
        EXPECT_EQ(out.notice.text, c.text);
    }
    EXPECT_EQ(prop(b)["name"].text(), "Casa Blu");

    PropertyOutcome out = edit_property(s, {b}, named("CASA BLU"));
    EXPECT_TRUE(out.written);
    EXPECT_EQ(out.notice.kind, Notice::Kind::information);
    EXPECT_EQ(out.notice.title, "Modifica immobile");
    EXPECT_EQ(out.notice.text, "Immobile aggiornato correttamente.");
    EXPECT_EQ(prop(b)["name"].text(), "CASA BLU");
    EXPECT_EQ(prop(a)["name"].text(), "Casa Rossa");
}

TEST_F(PropertyRecords, EditTrimsEveryFieldAndWritesIntoTheSelectedRow) {
    std::int64_t id = add(PropertyFields{"  Villa  ", "x", "", "", "", "", "", "", "", ""});
    EXPECT_EQ(prop(id)["name"].text(), "  Villa  ");
    PropertyFields f{"  Villa  ", " Via Po 2 ", " Bianchi ", " Torino ", " C1 ", " C2 ",
                     " Luca ",    " 2,9 ",      " n ",       "",         "",     " x9 "};
    ASSERT_TRUE(edit_property(s, {id}, f).written);
    Row p = prop(id);
    EXPECT_EQ(p["name"].text(), "Villa");
    EXPECT_EQ(p["address"].text(), "Via Po 2");
    EXPECT_EQ(p["owner"].text(), "Bianchi");
    EXPECT_EQ(p["city"].text(), "Torino");
    EXPECT_EQ(p["cin"].text(), "C1");
    EXPECT_EQ(p["cir"].text(), "C2");
    EXPECT_EQ(p["manager"].text(), "Luca");
    EXPECT_EQ(p["beds"].as_int(), 2);
    EXPECT_EQ(p["notes"].text(), "n");
    EXPECT_EQ(p["alloggiati_id"].text(), "x9");
}

TEST_F(PropertyRecords, TheAlloggiatiIdTakesSixLettersOrDigits) {
    std::int64_t id =
        add(PropertyFields{"Villa", "", "", "", "", "", "", "", "", "", "", "ABC123"});
    EXPECT_EQ(prop(id)["alloggiati_id"].text(), "ABC123");
    for (const char* bad : {"ABC1234", "AB-12", "àb"}) {
        PropertyFields f{"Villa", "", "", "", "", "", "", "", "", "", "", bad};
        PropertyOutcome o = edit_property(s, {id}, f);
        EXPECT_FALSE(o.written) << bad;
        EXPECT_EQ(o.notice.text, "L'ID appartamento Alloggiati ha al massimo 6 lettere o cifre.");
        PropertyFields g{"Altra", "", "", "", "", "", "", "", "", "", "", bad};
        EXPECT_FALSE(add_property(s, g).written) << bad;
    }
    EXPECT_EQ(prop(id)["alloggiati_id"].text(), "ABC123");
}

TEST_F(PropertyRecords, EditToCiampinoSetsAgeOnlyWhereItIsZeroOrEmpty) {
    struct Case {
        Value age;
        std::int64_t expected;
    } cases[] = {{12, 12}, {0, 10}, {nullptr, 10}, {"", 10}, {3, 3}};
    int n = 0;
    for (const Case& c : cases) {
        std::int64_t id = add(named("P" + std::to_string(n++), "Roma"));
        s.run(
            "UPDATE property_settings SET tax_exempt_age = ?, lodgify_children_exempt = 0 "
            "WHERE property_id = ?",
            {c.age, id});
        ASSERT_TRUE(edit_property(s, {id}, named(prop(id)["name"].text(), " ciampino ")).written);
        auto st = own_settings(id);
        EXPECT_EQ(whole((*st)["tax_exempt_age"]), c.expected) << c.age.text();
        EXPECT_EQ((*st)["lodgify_children_exempt"].as_int(), 1);
    }
}

TEST_F(PropertyRecords, EditAwayFromCiampinoOrWithoutSettingsRowChangesNoSettings) {
    std::int64_t id = add(named("A", "Ciampino"));
    ASSERT_TRUE(edit_property(s, {id}, named("A", "Roma")).written);
    EXPECT_EQ((*own_settings(id))["tax_exempt_age"].as_int(), 10);
    EXPECT_EQ((*own_settings(id))["lodgify_children_exempt"].as_int(), 1);

    std::int64_t bare = add(named("B"));
    s.run("DELETE FROM property_settings WHERE property_id = ?", {bare});
    ASSERT_TRUE(edit_property(s, {bare}, named("B", "Ciampino")).written);
    EXPECT_FALSE(own_settings(bare));
}

TEST_F(PropertyRecords, DeleteRemovesTheApartmentAndItsSettingsOnly) {
    std::int64_t a = add(named("A"));
    std::int64_t b = add(named("B"));
    s.run("INSERT INTO bookings (property_id, guest, gross) VALUES (?, 'Ospite', 100)", {a});
    s.run("INSERT INTO expenses (property_id, date, amount) VALUES (?, '2024-01-01', 10)", {a});
    delete_property(s, a);
    EXPECT_EQ(prop(a).size(), 0u);
    EXPECT_FALSE(own_settings(a));
    EXPECT_TRUE(own_settings(b));
    EXPECT_EQ(count("bookings"), 1);
    EXPECT_EQ(count("expenses"), 1);
    // Ids are never handed out again.
    EXPECT_GT(add(named("A")), b);
}

TEST_F(PropertyRecords, LoadGivesStoredTextsWithZeroAndNullAsEmpty) {
    std::int64_t id = add(PropertyFields{"A", "Via 1", "", "Roma", "0", "", "M", "0", "n", ""});
    s.run("UPDATE properties SET owner = NULL WHERE id = ?", {id});
    LoadOutcome out = load_property(s, {id});
    EXPECT_FALSE(out.notice);
    ASSERT_TRUE(out.fields);
    EXPECT_EQ(*out.fields, (PropertyFields{"A", "Via 1", "", "Roma", "0", "", "M", "", "n",
                                           "Trimestrale", "15", ""}));

    EXPECT_FALSE(load_property(s, {}).fields);
    EXPECT_FALSE(load_property(s, {}).notice);
    EXPECT_FALSE(load_property(s, {id + 100}).fields);
    LoadOutcome two = load_property(s, {id, id});
    EXPECT_FALSE(two.fields);
    EXPECT_EQ(two.notice.kind, Notice::Kind::warning);
    EXPECT_EQ(two.notice.title, "Modifica immobile");
    EXPECT_EQ(two.notice.text, "Seleziona un solo immobile.");
}

}  // namespace
}  // namespace rr

namespace rr {
namespace {

// The city-tax terms of the form: a period by its label or stored word, the
// due days as a whole number; anything else is refused and writes nothing.
TEST_F(PropertyRecords, CityTaxTermsAreCheckedWrittenAndLoaded) {
    struct Case {
        const char* period;
        const char* days;
        const char* stored_period;  // null: refused
        long long stored_days;
        const char* shown_period;
    };
    const Case cases[] = {
        {"Mensile", "16", "monthly", 16, "Mensile"},
        {" semestrale ", "0", "half-yearly", 0, "Semestrale"},
        {"yearly", "", "yearly", 15, "Annuale"},
        {"", "30", "quarterly", 30, "Trimestrale"},
        {"Settimanale", "15", nullptr, 0, ""},
        {"Mensile", "-1", nullptr, 0, ""},
        {"Mensile", "dieci", nullptr, 0, ""},
        {"Mensile", "400", nullptr, 0, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.period) + "/" + c.days);
        PropertyFields f;
        f.name = "Casa " + std::to_string(++n);
        f.city_tax_period = c.period;
        f.city_tax_due_days = c.days;
        PropertyOutcome added = add_property(s, f);
        EXPECT_EQ(added.written, c.stored_period != nullptr);
        if (!c.stored_period) {
            EXPECT_EQ(added.notice.kind, Notice::Kind::warning);
            EXPECT_FALSE(s.one("SELECT 1 FROM properties WHERE name = ?", {f.name}));
            continue;
        }
        Row p = prop(*added.id);
        EXPECT_EQ(p["city_tax_period"].text(), c.stored_period);
        EXPECT_EQ(p["city_tax_due_days"], Value(c.stored_days));
        LoadOutcome loaded = load_property(s, {*added.id});
        ASSERT_TRUE(loaded.fields);
        EXPECT_EQ(loaded.fields->city_tax_period, c.shown_period);
        EXPECT_EQ(loaded.fields->city_tax_due_days, std::to_string(c.stored_days));
        // An edit with a bad value keeps the stored terms.
        PropertyFields bad = *loaded.fields;
        bad.city_tax_period = "Ogni tanto";
        EXPECT_FALSE(edit_property(s, {*added.id}, bad).written);
        EXPECT_EQ(prop(*added.id)["city_tax_period"].text(), c.stored_period);
        bad.city_tax_period = "Annuale";
        EXPECT_TRUE(edit_property(s, {*added.id}, bad).written);
        EXPECT_EQ(prop(*added.id)["city_tax_period"].text(), "yearly");
    }
}

}  // namespace
}  // namespace rr
