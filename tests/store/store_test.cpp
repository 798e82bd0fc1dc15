#include "store/store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "base/numbers.h"
#include "store/schema.h"
#include "support/store_files.h"
#include "support/temp_dir.h"

namespace rr {
namespace {

namespace fs = std::filesystem;
using test::backups;
using test::read_bytes;
using test::TempDir;
using test::write_old_layout;

std::string dump(Store& s) {
    std::ostringstream out;
    for (const Row& t : s.all("SELECT type, name, sql FROM sqlite_master ORDER BY type, name")) {
        out << t["type"].text() << " " << t["name"].text() << ": " << t["sql"].text() << "\n";
        if (t["type"].text() != "table") continue;
        for (const Row& r : s.all("SELECT * FROM \"" + t["name"].text() + "\" ORDER BY rowid")) {
            for (const Value& v : r.values()) out << (v.is_null() ? "NULL" : v.text()) << "|";
            out << "\n";
        }
    }
    return out.str();
}

TEST(Store, NewFolderGetsFullSchemaAndSeededRows) {
    TempDir dir;
    fs::path file = dir / "a" / "b" / "rorora_rovorez.db";
    Store s(file);
    EXPECT_TRUE(fs::exists(file));

    std::set<std::string> tables;
    for (const Row& r : s.all("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT "
                              "LIKE 'sqlite_%'"))
        tables.insert(r["name"].text());
    EXPECT_EQ(tables.size(), schema_tables().size());  // no table more or less
    for (const auto& t : schema_tables()) EXPECT_TRUE(tables.count(t)) << t;
    EXPECT_TRUE(
        s.one("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = "
              "'idx_bookings_external' AND sql LIKE '%UNIQUE%'"));

    auto g = s.one("SELECT * FROM settings");
    ASSERT_TRUE(g);
    const std::pair<const char*, Value> expected[] = {
        {"id", 1},
        {"platform", 15.0},
        {"pm", 20.0},
        {"cedolare", 21.0},
        {"cleaning", 0.0},
        {"booking_platform", 15.0},
        {"airbnb_platform", 14.0},
        {"city_tax_pppn", 0.0},
        {"tax_exempt_age", 0},
        {"tax_max_nights", 0},
        {"lodgify_children_exempt", 0},
        {"pm_mode", "percentage"},
        {"pm_basis", "minus_platform"},
        {"pm_fixed_monthly", 0.0},
        {"pm_fixed_booking", 0.0},
    };
    ASSERT_EQ(g->size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(g->columns()[i], expected[i].first);
        EXPECT_EQ(num(g->at(i)), num(expected[i].second)) << expected[i].first;
        EXPECT_EQ(g->at(i).text(), expected[i].second.text()) << expected[i].first;
    }

    auto l = s.one("SELECT * FROM lodgify_settings");
    ASSERT_TRUE(l);
    EXPECT_EQ(l->get("id").as_int(), 1);
    EXPECT_EQ(l->get("api_key").text(), "");
    EXPECT_EQ(l->get("base_url").text(), "https://api.lodgify.com");
    EXPECT_EQ(l->get("auto_sync").as_int(), 0);
    EXPECT_EQ(l->get("days_past").as_int(), 3650);
    EXPECT_EQ(l->get("days_future").as_int(), 730);
    EXPECT_EQ(l->get("last_sync").text(), "");

    auto ch = s.all("SELECT * FROM channel_integrations ORDER BY rowid");
    ASSERT_EQ(ch.size(), 5u);
    const char* names[] = {"Smoobu", "Beds24", "Guesty", "Hostaway", "Octorate"};
    const char* paths[] = {"/api", "/api/v2", "/v1", "/v1", "/connect/rest"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(ch[i]["provider"].text(), names[i]);
        std::string url = ch[i]["base_url"].text();
        EXPECT_EQ(url.rfind("https://", 0), 0u) << url;
        EXPECT_TRUE(url.size() > std::strlen(paths[i]) &&
                    url.compare(url.size() - std::strlen(paths[i]), std::string::npos, paths[i]) ==
                        0)
            << url;
        EXPECT_EQ(ch[i]["api_key"].text(), "");
        EXPECT_EQ(ch[i]["api_secret"].text(), "");
        EXPECT_EQ(ch[i]["account_id"].text(), "");
        EXPECT_EQ(ch[i]["auto_sync"].as_int(), 0);
        EXPECT_EQ(ch[i]["last_sync"].text(), "");
    }
    EXPECT_TRUE(s.all("SELECT * FROM property_settings").empty());
    EXPECT_TRUE(backups(file.parent_path()).empty());
    EXPECT_EQ(s.one("PRAGMA journal_mode")->at(0).text(), "wal");
}

TEST(Store, NewFileColumnsStandInOrder) {
    TempDir dir;
    Store s(dir / "x.db");
    auto cols = [&](const std::string& t) {
        std::string out;
        for (const Row& r : s.all("SELECT name FROM pragma_table_info(?) ORDER BY cid", {t}))
            out += r.at(0).text() + ",";
        return out;
    };
    EXPECT_EQ(cols("properties"),
              "id,name,address,owner,city,cin,cir,manager,beds,notes,city_tax_period,"
              "city_tax_due_days,alloggiati_id,");
    EXPECT_EQ(cols("bookings"),
              "id,property_id,platform,guest,checkin,checkout,gross,clean_income,platform_pct,"
              "pm_pct,cedolare_pct,manual_platform,manual_pm,clean_cost,extra,notes,created,"
              "city_tax,guests,external_id,external_source,external_property_id,external_status,"
              "last_synced_at,manual_override,adults_taxable,minors_taxable,minors_exempt,"
              "other_exempt,ical_feed,city_tax_collected_by,stay_code,currency,rent_collected_by,");
    EXPECT_EQ(cols("property_settings"),
              "property_id,platform,booking_platform,airbnb_platform,pm,cedolare,cleaning,"
              "city_tax_pppn,tax_exempt_age,tax_max_nights,lodgify_children_exempt,pm_mode,"
              "pm_basis,pm_fixed_monthly,pm_fixed_booking,");
    EXPECT_EQ(cols("expenses"), "id,property_id,date,category,description,amount,charged_to,");
}

TEST(Store, OldLayoutMigratesAndIsBackedUpFirst) {
    TempDir dir;
    fs::path file = dir / "rorora_rovorez.db";
    write_old_layout(file);
    std::string before = read_bytes(file);
    {
        Store s(file);
        ASSERT_TRUE(s.backup());
        EXPECT_EQ(backups(dir.path()).size(), 1u);
        std::string name = s.backup()->filename().string();
        EXPECT_EQ(name.rfind("rorora_rovorez.db.bak-", 0), 0u) << name;
        EXPECT_EQ(name.size(), std::string("rorora_rovorez.db.bak-YYYYMMDD-HHMMSS").size());

        // The backup holds the old layout.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(s.backup()->c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
                  SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM pragma_table_info('bookings')", -1, &st,
                           nullptr);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(st, 0), 17);
        sqlite3_finalize(st);
        sqlite3_close(db);

        auto l = s.one("SELECT * FROM lodgify_settings");
        EXPECT_EQ(l->get("days_past").as_int(), 3650);
        EXPECT_EQ(l->get("days_future").as_int(), 100);
        EXPECT_EQ(l->get("api_key").text(), "k");

        auto e = s.one("SELECT charged_to FROM expenses");
        EXPECT_EQ(e->at(0).text(), "owner");

        auto b = s.one("SELECT guests, manual_override, city_tax, adults_taxable FROM bookings");
        EXPECT_EQ(b->get("guests").as_int(), 1);
        EXPECT_EQ(b->get("manual_override").as_int(), 0);
        EXPECT_EQ(num(b->get("city_tax")), 0.0);

        auto ps = [&](const char* apartment) {
            return s.one(
                "SELECT ps.* FROM property_settings ps JOIN properties p ON p.id = ps.property_id "
                "WHERE p.name = ?",
                {apartment});
        };
        auto c = ps("Casa Ciampino");
        ASSERT_TRUE(c);
        EXPECT_EQ(num(c->get("platform")), 12);
        EXPECT_EQ(num(c->get("pm")), 25);
        EXPECT_EQ(num(c->get("cleaning")), 30);
        EXPECT_EQ(num(c->get("booking_platform")), 15);
        EXPECT_EQ(num(c->get("airbnb_platform")), 14);
        EXPECT_EQ(c->get("tax_exempt_age").as_int(), 10);
        EXPECT_EQ(c->get("lodgify_children_exempt").as_int(), 1);
        EXPECT_EQ(c->get("pm_mode").text(), "percentage");
        EXPECT_EQ(c->get("pm_basis").text(), "minus_platform");
        EXPECT_EQ(num(ps("Casa Roma")->get("city_tax_pppn")), 2.5);
        // A city whose rate is 0, or no city, takes the global rate (0 here).
        EXPECT_EQ(num(ps("Casa Frascati")->get("city_tax_pppn")), 0.0);
        EXPECT_EQ(ps("Casa Roma")->get("tax_exempt_age").as_int(), 0);
        EXPECT_TRUE(ps("Senza città"));
    }
    EXPECT_NE(read_bytes(file), before);
}

TEST(Store, SeedingUsesGlobalCityTaxWhenCityHasNoRate) {
    TempDir dir;
    fs::path file = dir / "x.db";
    {
        Store s(file);
        s.run("UPDATE settings SET city_tax_pppn = 1.5");
        s.run("INSERT INTO city_taxes (city, tax_pppn) VALUES ('Frascati', 0), ('ROMA', 2.5)");
        s.run(
            "INSERT INTO properties (name, city) VALUES ('A', 'Frascati'), ('B', 'roma'), "
            "('C', '')");
    }
    Store s(file);
    auto tax = [&](const char* n) {
        return num(s.one("SELECT city_tax_pppn FROM property_settings WHERE property_id = "
                         "(SELECT id FROM properties WHERE name = ?)",
                         {n})
                       ->at(0));
    };
    EXPECT_EQ(tax("A"), 1.5);
    EXPECT_EQ(tax("B"), 2.5);
    EXPECT_EQ(tax("C"), 1.5);
}

TEST(Store, SecondStartChangesNothingAndMakesNoBackup) {
    TempDir dir;
    fs::path file = dir / "rorora_rovorez.db";
    write_old_layout(file);
    std::string first;
    {
        Store s(file);
        first = dump(s);
    }
    ASSERT_EQ(backups(dir.path()).size(), 1u);
    {
        Store s(file);
        EXPECT_FALSE(s.backup());
        EXPECT_EQ(dump(s), first);
    }
    EXPECT_EQ(backups(dir.path()).size(), 1u);
}

TEST(Store, StartupRulesReapplyEveryStart) {
    TempDir dir;
    fs::path file = dir / "x.db";
    {
        Store s(file);
        s.run("INSERT INTO properties (name, city) VALUES ('C', 'ciampino'), ('D', 'Ciampino')");
        s.run(
            "INSERT INTO property_settings (property_id, tax_exempt_age, lodgify_children_exempt) "
            "SELECT id, 0, 0 FROM properties");
        s.run(
            "UPDATE property_settings SET tax_exempt_age = 12 WHERE property_id = "
            "(SELECT id FROM properties WHERE name = 'D')");
        s.run("UPDATE property_settings SET pm_mode = '  ', pm_basis = NULL");
        s.run("UPDATE lodgify_settings SET days_past = 30");
        s.run("INSERT INTO expenses (amount, charged_to) VALUES (1, ' '), (2, 'pm')");
    }
    Store s(file);
    auto age = [&](const char* n) {
        return s.one(
            "SELECT tax_exempt_age, lodgify_children_exempt FROM property_settings WHERE "
            "property_id = (SELECT id FROM properties WHERE name = ?)",
            {n});
    };
    EXPECT_EQ(age("C")->at(0).as_int(), 10);
    EXPECT_EQ(age("C")->at(1).as_int(), 1);
    EXPECT_EQ(age("D")->at(0).as_int(), 12);
    EXPECT_EQ(age("D")->at(1).as_int(), 0);
    EXPECT_EQ(s.one("SELECT count(*) FROM property_settings WHERE pm_mode = 'percentage' AND "
                    "pm_basis = 'minus_platform'")
                  ->at(0)
                  .as_int(),
              2);
    EXPECT_EQ(s.one("SELECT days_past FROM lodgify_settings")->at(0).as_int(), 3650);
    auto ch = s.all("SELECT charged_to FROM expenses ORDER BY id");
    EXPECT_EQ(ch[0].at(0).text(), "owner");
    EXPECT_EQ(ch[1].at(0).text(), "pm");
}

TEST(Store, DaysPastAboveFloorIsKept) {
    TempDir dir;
    {
        Store s(dir / "x.db");
        s.run("UPDATE lodgify_settings SET days_past = 5000");
    }
    Store s(dir / "x.db");
    EXPECT_EQ(s.one("SELECT days_past FROM lodgify_settings")->at(0).as_int(), 5000);
}

TEST(Store, UniqueIndexLeavesManualBookingsFree) {
    TempDir dir;
    Store s(dir / "x.db");
    s.run("INSERT INTO bookings (guest) VALUES ('a')");
    s.run("INSERT INTO bookings (guest) VALUES ('b')");
    s.run("INSERT INTO bookings (external_source, guest) VALUES ('Lodgify', 'c')");
    s.run("INSERT INTO bookings (external_source, guest) VALUES ('Lodgify', 'd')");
    s.run("INSERT INTO bookings (external_source, external_id) VALUES ('Lodgify', '1')");
    s.run("INSERT INTO bookings (external_source, external_id) VALUES ('Smoobu', '1')");
    EXPECT_THROW(
        s.run("INSERT INTO bookings (external_source, external_id) VALUES ('Lodgify', '1')"),
        StoreError);
    EXPECT_EQ(s.one("SELECT count(*) FROM bookings")->at(0).as_int(), 6);
}

TEST(Store, RunManyIsOneTransaction) {
    TempDir dir;
    Store s(dir / "x.db");
    EXPECT_EQ(s.run_many("INSERT INTO no_such_table VALUES (?)", {}), 0);

    EXPECT_THROW(s.run_many("INSERT INTO city_taxes (city, tax_pppn) VALUES (?, ?)",
                            {{"Roma", 1}, {"Milano", 2}, {"Roma", 3}}),
                 StoreError);
    EXPECT_EQ(s.one("SELECT count(*) FROM city_taxes")->at(0).as_int(), 0);

    EXPECT_EQ(s.run_many("INSERT INTO city_taxes (city, tax_pppn) VALUES (?, ?)",
                         {{"Roma", 1}, {"Milano", 2}}),
              2);
    EXPECT_EQ(s.run_many("UPDATE city_taxes SET tax_pppn = ? WHERE city = ?",
                         {{5, "Roma"}, {5, "Napoli"}}),
              1);
    // Statements that report no count give the number of parameter rows.
    EXPECT_EQ(s.run_many("SELECT ?", {{1}, {2}, {3}}), 3);
    // A later failure keeps the earlier batch.
    EXPECT_EQ(s.one("SELECT tax_pppn FROM city_taxes WHERE city = 'Roma'")->at(0).as_real(), 5);
}

TEST(Store, ReadsByNameAndBindsParameters) {
    TempDir dir;
    Store s(dir / "x.db");
    std::string evil = "x'); DROP TABLE properties; --";
    s.run("INSERT INTO properties (name, beds) VALUES (?, ?)", {evil, 3});
    auto r = s.one("SELECT * FROM properties WHERE name = ?", {evil});
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)["name"].text(), evil);
    EXPECT_EQ((*r)["beds"].as_int(), 3);
    EXPECT_EQ(r->at(0).as_int(), s.last_insert_id());
    EXPECT_THROW((*r)["nope"], std::out_of_range);
    EXPECT_FALSE(s.one("SELECT * FROM properties WHERE id = -1"));
    EXPECT_THROW(s.run("SELEC nonsense"), StoreError);
    EXPECT_THROW(s.cols("properties; DROP TABLE x"), StoreError);
    EXPECT_TRUE(s.cols("properties").count("beds"));
    s.addcol("properties", "beds", "INTEGER DEFAULT 0");  // present: nothing happens
    EXPECT_EQ(s.cols("properties").size(), 13u);
}

TEST(Store, TransactionRollsBackWhole) {
    TempDir dir;
    Store s(dir / "x.db");
    EXPECT_THROW(s.transaction([&] {
        s.run("INSERT INTO properties (name) VALUES ('a')");
        throw std::runtime_error("stop");
    }),
                 std::runtime_error);
    EXPECT_EQ(s.one("SELECT count(*) FROM properties")->at(0).as_int(), 0);
}

TEST(Store, FileThatIsNotADatabaseIsLeftAlone) {
    TempDir dir;
    fs::path file = dir / "rorora_rovorez.db";
    std::string junk(8192, '\0');
    std::mt19937 rng(42);
    for (char& c : junk) c = static_cast<char>(rng());
    {
        std::ofstream out(file, std::ios::binary);
        out << junk;
    }
    EXPECT_THROW(Store s(file), StoreError);
    EXPECT_EQ(read_bytes(file), junk);
    EXPECT_TRUE(backups(dir.path()).empty());
    EXPECT_FALSE(fs::exists(dir / "rorora_rovorez.db-wal"));
}

TEST(Store, ReadOnlyFileIsRefused) {
    TempDir dir;
    fs::path file = dir / "rorora_rovorez.db";
    write_old_layout(file);
    std::string before = read_bytes(file);
    fs::permissions(file, fs::perms::owner_read);
    EXPECT_THROW(Store s(file), StoreError);
    EXPECT_EQ(read_bytes(file), before);
}

TEST(Store, FolderThatCannotBeCreatedFails) {
    TempDir dir;
    { std::ofstream(dir / "plainfile") << "x"; }
    EXPECT_THROW(Store s(dir / "plainfile" / "sub" / "x.db"), StoreError);
}

TEST(Store, DataFolderFromEnvironment) {
    {
        test::ScopedEnv env("LOCALAPPDATA", "/tmp/lad");
        EXPECT_EQ(Store::default_file(),
                  fs::path("/tmp/lad/Varnolt/Rorora Rovorez/rorora_rovorez.db"));
    }
    test::ScopedEnv none("LOCALAPPDATA", "");
    test::ScopedEnv home("HOME", "/tmp/home");
    EXPECT_EQ(Store::data_dir(), fs::path("/tmp/home/Varnolt/Rorora Rovorez"));
}

}  // namespace
}  // namespace rr

namespace rr {
namespace {

// A file of the layout before the table of checked overlapping pairs: the
// start backs it up, adds the table, and marks made then survive a restart.
TEST(Store, CheckedOverlapsTableIsAddedWithABackup) {
    TempDir dir;
    fs::path file = dir / "rorora_rovorez.db";
    {
        Store s(file);
        s.run("INSERT INTO bookings (checkin) VALUES ('2024-03-01')");
    }
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "DROP TABLE checked_overlaps", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    {
        Store s(file);
        ASSERT_TRUE(s.backup());
        EXPECT_FALSE(migration_needed(s));
        EXPECT_TRUE(s.cols("checked_overlaps").count("second_checkout"));
        EXPECT_EQ(s.one("SELECT count(*) FROM bookings")->at(0).as_int(), 1);
    }
    {
        Store s(file);
        EXPECT_FALSE(s.backup());
    }
}

// A file from before the calendar feeds: the start backs it up and adds the
// table of feeds and the feed of each booking.
TEST(Store, IcalFeedsAreAddedWithABackup) {
    TempDir dir;
    fs::path file = dir / "rorora_rovorez.db";
    {
        Store s(file);
        s.run("INSERT INTO bookings (checkin, external_source) VALUES ('2024-03-01', 'iCal')");
    }
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(
            sqlite3_exec(db, "DROP TABLE ical_feeds; ALTER TABLE bookings DROP COLUMN ical_feed",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(db);
    }
    {
        Store s(file);
        ASSERT_TRUE(s.backup());
        EXPECT_FALSE(migration_needed(s));
        EXPECT_TRUE(s.cols("ical_feeds").count("last_read"));
        EXPECT_TRUE(s.cols("bookings").count("ical_feed"));
        EXPECT_TRUE(s.cols("bin_bookings").count("ical_feed"));
        EXPECT_EQ(s.one("SELECT count(*) FROM bookings")->at(0).as_int(), 1);
    }
}

}  // namespace
}  // namespace rr
