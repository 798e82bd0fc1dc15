// The bin: what the user deletes comes back whole, unless it is there again.
#include "model/bin_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/booking_records.h"
#include "model/contract_records.h"
#include "model/expense_records.h"
#include "model/model_fixture.h"
#include "model/property_records.h"
#include "store/backup.h"
#include "store/bin.h"
#include "store/schema.h"
#include "store/store.h"

namespace rr {
namespace {

using test::insert;

// Every column of every row, as text with its type, in key order.
std::vector<std::string> dump(Store& s, const std::string& table, const std::string& key) {
    std::vector<std::string> out;
    for (const Row& r : s.all("SELECT * FROM " + table + " ORDER BY " + key)) {
        std::string line;
        for (std::size_t i = 0; i < r.size(); ++i) {
            const Value& v = r.at(i);
            line += (v.is_null()   ? "N"
                     : v.is_int()  ? "I"
                     : v.is_real() ? "R"
                                   : "T") +
                    v.text() + "|";
        }
        out.push_back(line);
    }
    return out;
}

class BinTest : public ::testing::Test {
  protected:
    test::ModelDb db;
    Store& s = db.store();

    std::vector<BinEntry> of_kind(BinKind k) {
        std::vector<BinEntry> out;
        for (const BinEntry& e : bin_entries(s))
            if (e.kind == k) out.push_back(e);
        return out;
    }
};

TEST_F(BinTest, FiftyDeletedBookingsComeBackWithTheirIdsAndEveryColumn) {
    auto pid = db.property("Casa Blu con un nome lungo settanta caratteri per vedere la colonna");
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 60; ++i)
        ids.push_back(
            db.booking(pid, {{"platform", i % 2 ? "Airbnb" : "Booking"},
                             {"guest", "Ospite " + std::to_string(i)},
                             {"checkin", "2024-03-" + std::to_string(1 + i % 27)},
                             {"checkout", "05/04/2024"},
                             {"gross", 1234567.25 + i},
                             {"extra", i % 3 ? Value() : Value(12.5)},
                             {"notes", "nota è \"citata\""},
                             {"guests", i},
                             {"external_id", i % 4 ? Value() : Value("L-" + std::to_string(i))},
                             {"external_source", i % 4 ? Value() : Value("Lodgify")},
                             {"manual_override", 1},
                             {"minors_exempt", 2}}));
    const auto before = dump(s, "bookings", "id");
    std::vector<std::int64_t> fifty(ids.begin() + 5, ids.begin() + 55);
    DeleteOutcome out = delete_bookings(s, plan_delete(s, fifty));
    EXPECT_EQ(out.deleted, 50);
    EXPECT_EQ(s.one("SELECT count(*) FROM bookings")->at(0).as_int(), 10);

    std::vector<BinEntry> kept = of_kind(BinKind::booking);
    ASSERT_EQ(kept.size(), 50u);
    EXPECT_EQ(kept.front().kind_text, "Prenotazione");
    // Newest first: the last one deleted heads the list.
    EXPECT_NE(kept.front().description.find("Ospite 54"), std::string::npos)
        << kept.front().description;
    EXPECT_EQ(kept.front().deleted_at.size(), 19u);
    EXPECT_EQ(kept.front().deleted_at[2], '/');

    BinRestoreOutcome back = bin_restore(s, kept);
    EXPECT_EQ(back.restored, 50);
    EXPECT_TRUE(back.skipped.empty());
    EXPECT_EQ(dump(s, "bookings", "id"), before);
    EXPECT_TRUE(bin_entries(s).empty());
    // The synchronised ones are off the locally deleted list again.
    EXPECT_TRUE(s.all("SELECT * FROM lodgify_ignored_bookings").empty());
    EXPECT_EQ(bin_restore_text(back), "Elementi ripristinati: 50");
}

TEST_F(BinTest, ABookingThatCameBackIsSkippedNamedAndStaysInTheBin) {
    auto pid = db.property("Casa Blu");
    auto synced = db.booking(pid, {{"guest", "Bianchi"},
                                   {"checkin", "2024-05-01"},
                                   {"checkout", "2024-05-04"},
                                   {"gross", 300.0},
                                   {"external_source", "Smoobu"},
                                   {"external_id", "S-1"}});
    auto manual = db.booking(pid, {{"guest", "Verdi"}, {"gross", 10.0}});
    delete_bookings(s, plan_delete(s, {synced, manual}));
    // The next synchronisation brings it back under a new id.
    insert(s, "bookings",
           {{"property_id", pid},
            {"guest", "Bianchi"},
            {"external_source", "Smoobu"},
            {"external_id", "S-1"}});
    BinRestoreOutcome back = bin_restore(s, bin_entries(s));
    EXPECT_EQ(back.restored, 1);
    ASSERT_EQ(back.skipped.size(), 1u);
    EXPECT_EQ(back.skipped[0],
              "Prenotazione: Bianchi - Casa Blu - 2024-05-01 / 2024-05-04 - 300,00 €");
    EXPECT_EQ(bin_restore_text(back),
              "Elementi ripristinati: 1\n\nNon ripristinati perché di nuovo presenti:\n"
              "Prenotazione: Bianchi - Casa Blu - 2024-05-01 / 2024-05-04 - 300,00 €");
    EXPECT_TRUE(s.one("SELECT 1 FROM bookings WHERE id = ?", {manual}));
    EXPECT_FALSE(s.one("SELECT 1 FROM bookings WHERE id = ?", {synced}));
    EXPECT_EQ(bin_entries(s).size(), 1u);
}

TEST_F(BinTest, AnApartmentComesBackWithItsSettingsAndExpensesAndContractsToo) {
    auto pid = db.property("Casa Rossa", {{"pm", 33.0}, {"pm_mode", "fixed_booking"}});
    s.run("UPDATE properties SET city = 'Roma', owner = 'Neri' WHERE id = ?", {pid});
    auto eid = db.expense(pid, "2024-02-03", 45.5);
    insert(s, "owner_contracts",
           {{"property_id", pid}, {"owner_name", "Neri"}, {"iban", "IT00X"}, {"payment_day", 5}});
    const auto props = dump(s, "properties", "id");
    const auto settings = dump(s, "property_settings", "property_id");
    const auto expenses = dump(s, "expenses", "id");
    const auto contracts = dump(s, "owner_contracts", "property_id");

    delete_contract(s, pid);
    delete_expense(s, eid);
    delete_property(s, pid);
    EXPECT_TRUE(s.all("SELECT * FROM property_settings").empty());
    std::vector<BinEntry> all = bin_entries(s);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].kind_text, "Immobile");
    EXPECT_EQ(all[0].description, "Casa Rossa - Roma - Neri");
    EXPECT_EQ(all[1].kind_text, "Spesa");
    // The apartment is gone: named as the bin keeps it.
    EXPECT_EQ(all[1].description, "2024-02-03 - Varie - x - 45,50 € - Casa Rossa");
    EXPECT_EQ(all[2].kind_text, "Contratto");

    EXPECT_EQ(bin_restore(s, all).restored, 3);
    EXPECT_EQ(dump(s, "properties", "id"), props);
    EXPECT_EQ(dump(s, "property_settings", "property_id"), settings);
    EXPECT_EQ(dump(s, "expenses", "id"), expenses);
    EXPECT_EQ(dump(s, "owner_contracts", "property_id"), contracts);
    EXPECT_TRUE(s.all("SELECT * FROM bin_property_settings").empty());
}

TEST_F(BinTest, RowsThereAgainAreSkipped) {
    auto pid = db.property("Casa Rossa");
    auto eid = db.expense(pid, "2024-02-03", 45.5);
    insert(s, "owner_contracts", {{"property_id", pid}, {"owner_name", "Neri"}});
    delete_expense(s, eid);
    delete_contract(s, pid);
    delete_property(s, pid);
    // A new contract for the same apartment id, a new apartment of the same
    // name, the expense's id taken by hand.
    insert(s, "owner_contracts", {{"property_id", pid}, {"owner_name", "Altro"}});
    db.property("Casa Rossa");
    insert(s, "expenses", {{"id", eid}, {"amount", 1.0}});
    BinRestoreOutcome back = bin_restore(s, bin_entries(s));
    EXPECT_EQ(back.restored, 0);
    EXPECT_EQ(back.skipped.size(), 3u);
    EXPECT_EQ(bin_entries(s).size(), 3u);
    EXPECT_EQ(s.one("SELECT owner_name FROM owner_contracts")->at(0).text(), "Altro");
}

TEST_F(BinTest, EntriesOlderThanThirtyDaysGoAtTheFirstStartOfADay) {
    auto pid = db.property("Casa");
    auto a = db.booking(pid, {{"guest", "Vecchio"}});
    auto b = db.booking(pid, {{"guest", "Recente"}});
    delete_bookings(s, plan_delete(s, {a, b}));
    s.run("UPDATE bin_bookings SET deleted_at = '2025-01-01T23:59:59.000000' WHERE id = ?", {a});
    s.run("UPDATE bin_bookings SET deleted_at = '2025-01-02T00:00:00.000000' WHERE id = ?", {b});
    after_open(s, {Date{2025, 1, 31}, 0xEF53});
    EXPECT_EQ(bin_entries(s).size(), 2u);  // both within 30 days
    after_open(s, {Date{2025, 2, 1}, 0xEF53});
    std::vector<BinEntry> left = bin_entries(s);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].description, "Recente - Casa - 0,00 €");
    EXPECT_EQ(left[0].deleted_at, "02/01/2025 00:00:00");
}

// A pruning that fails leaves the entries where they are and says why in
// the log's lines; the start goes on.
TEST_F(BinTest, APruningThatFailsIsToldInTheLog) {
    auto pid = db.property("Casa");
    auto a = db.booking(pid, {{"guest", "Vecchio"}});
    delete_bookings(s, plan_delete(s, {a}));
    s.run("UPDATE bin_bookings SET deleted_at = '2025-01-01T10:00:00.000000' WHERE id = ?", {a});
    s.run(
        "CREATE TEMP TRIGGER keep_bin BEFORE DELETE ON bin_bookings "
        "BEGIN SELECT RAISE(ABORT, 'voce bloccata'); END");
    StartNotes notes = after_open(s, {Date{2025, 3, 1}, 0xEF53});
    ASSERT_EQ(notes.bin_log.size(), 1u);
    EXPECT_EQ(notes.bin_log[0].rfind(BIN_PRUNE_FAILED, 0), 0u) << notes.bin_log[0];
    EXPECT_NE(notes.bin_log[0].find("voce bloccata"), std::string::npos) << notes.bin_log[0];
    EXPECT_TRUE(notes.copy);
    EXPECT_EQ(bin_entries(s).size(), 1u);
    // Once it can, a later first start of a day removes it.
    s.run("DROP TRIGGER keep_bin");
    EXPECT_TRUE(after_open(s, {Date{2025, 3, 2}, 0xEF53}).bin_log.empty());
    EXPECT_TRUE(bin_entries(s).empty());
}

// Deletion times are read as days: one in another form counts as its day,
// one that reads as no day or as a day to come counts from the start that
// met it, and goes thirty days after that start, with a line for the log.
TEST_F(BinTest, DeletionTimesAreComparedAsDays) {
    auto pid = db.property("Casa");
    struct Case {
        const char* deleted_at;
        bool stamped;    // counted from the first start
        bool gone_1125;  // after the start of 2026-11-25
        bool gone_1221;  // after the start of 2026-12-21
    };
    const Case cases[] = {
        {"20/11/2026", false, false, true},                  // day/month/year
        {"2026-10-20T10:00:00.000000", false, true, true},   // 36 days before
        {"2026-10-26T10:00:00.000000", false, false, true},  // 30 days before: stays
        {"2099-01-01T00:00:00.000000", true, false, false},  // to come
        {"garbage", true, false, false},
        {"", true, false, false},
    };
    std::vector<std::int64_t> ids;
    for (const Case& c : cases) {
        const auto id = db.booking(pid, {{"guest", c.deleted_at}});
        delete_bookings(s, plan_delete(s, {id}));
        s.run("UPDATE bin_bookings SET deleted_at = ? WHERE id = ?", {c.deleted_at, id});
        ids.push_back(id);
    }
    auto there = [&](std::int64_t id) {
        return s.one("SELECT 1 FROM bin_bookings WHERE id = ?", {id}).has_value();
    };
    const auto log = bin_prune(s, Date{2026, 11, 25});
    std::size_t stamped = 0;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(there(ids[i]), !cases[i].gone_1125) << cases[i].deleted_at;
        if (cases[i].stamped) {
            ++stamped;
            EXPECT_EQ(
                s.one("SELECT deleted_at FROM bin_bookings WHERE id = ?", {ids[i]})->at(0).text(),
                "2026-11-25T00:00:00");
        }
    }
    ASSERT_EQ(log.size(), stamped);
    EXPECT_EQ(log[1].rfind("Cestino: data di eliminazione non valida o futura (\"garbage\")", 0),
              0u)
        << log[1];
    EXPECT_NE(log[1].find("sarà eliminata fra 30 giorni."), std::string::npos);
    // Nothing more to say the next day; thirty days on they go.
    EXPECT_TRUE(bin_prune(s, Date{2026, 11, 26}).empty());
    bin_prune(s, Date{2026, 12, 21});
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(there(ids[i]), !cases[i].gone_1221) << cases[i].deleted_at;
    bin_prune(s, Date{2026, 12, 26});
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_FALSE(there(ids[i]) && cases[i].stamped) << cases[i].deleted_at;
}

TEST(BinTime, StoredStampsShowAsDayMonthYear) {
    EXPECT_EQ(bin_time_text("2025-03-01T14:05:09.123456"), "01/03/2025 14:05:09");
    EXPECT_EQ(bin_time_text("2025-03-01 14:05:09"), "01/03/2025 14:05:09");
    EXPECT_EQ(bin_time_text("ieri"), "ieri");
    EXPECT_EQ(bin_time_text(""), "");
}

TEST(BinSchema, AColumnAddedToASourceFollowsIntoItsBin) {
    test::TempDir dir;
    Store s(dir / "x.db");
    EXPECT_FALSE(migration_needed(s));
    s.run("ALTER TABLE bin_bookings DROP COLUMN other_exempt");
    EXPECT_TRUE(migration_needed(s));
    s.init();
    EXPECT_TRUE(s.cols("bin_bookings").count("other_exempt"));
    EXPECT_FALSE(migration_needed(s));
}

// A file of the layout before the bin: the start sees it, keeps the usual
// copy and adds the bin's tables.
TEST(BinSchema, AFileWithoutTheBinIsMigratedAfterItsCopy) {
    test::TempDir dir;
    const auto file = dir / "rorora_rovorez.db";
    {
        Store s(file);
        for (const std::string& t : bin_table_names()) s.run("DROP TABLE " + t);
        EXPECT_TRUE(migration_needed(s));
    }
    Store s(file);
    ASSERT_TRUE(s.backup());
    for (const std::string& t : bin_table_names())
        EXPECT_TRUE(s.one("SELECT 1 FROM sqlite_master WHERE name = ?", {t})) << t;
    EXPECT_FALSE(migration_needed(s));
    Store again(file);
    EXPECT_FALSE(again.backup());
}

}  // namespace
}  // namespace rr
