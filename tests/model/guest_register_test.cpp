// The register's rows over time: the start-up migration, the bin and the
// erasing of identities after the retention months.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/clock.h"
#include "model/bin_records.h"
#include "model/booking_records.h"
#include "model/guest_fixture.h"
#include "model/guests.h"
#include "store/backup.h"
#include "store/guest_store.h"
#include "store/schema.h"
#include "store/store.h"
#include "support/temp_dir.h"

namespace rr {
namespace {

using test::foreign_member;
using test::italian_head;

class GuestRegister : public ::testing::Test {
  protected:
    std::int64_t booking(const char* checkin, const char* checkout) {
        s.run("INSERT INTO bookings (property_id, guest, checkin, checkout) VALUES (?, ?, ?, ?)",
              {property, "Prenotante", checkin, checkout});
        return s.last_insert_id();
    }
    std::vector<Guest> pair() {
        return {
            italian_head(ROLE_FAMILY_HEAD, "Bianchi", "Luca", 1, "1980-05-02", "CA12345BX"),
            foreign_member(ROLE_FAMILY_MEMBER, "Müller", "Anna", 2, "1982-07-09", test::GERMANIA)};
    }

    test::TempDir dir;
    test::ScopedEnv xdg{"XDG_CONFIG_HOME", dir.path().string()};
    Store s{dir / "rorora_rovorez.db"};
    std::int64_t property = [this] {
        s.run("INSERT INTO properties (name) VALUES ('Casa')");
        return s.last_insert_id();
    }();
};

TEST_F(GuestRegister, AnOlderFileGetsTheRegisterAfterItsBackup) {
    const auto b = booking("2026-01-10", "2026-01-12");
    s.run("DROP TABLE guests");
    s.run("DROP TABLE bin_guests");
    s.run("DROP TABLE alloggiati_places");
    s.run("DROP TABLE guest_settings");
    s.run("ALTER TABLE properties DROP COLUMN alloggiati_id");
    EXPECT_TRUE(migration_needed(s));
    Store again(dir / "rorora_rovorez.db");
    ASSERT_TRUE(again.backup());
    EXPECT_FALSE(migration_needed(again));
    EXPECT_TRUE(again.cols("guests").count("identity"));
    EXPECT_TRUE(again.cols("bin_guests").count("booking_bin_id"));
    EXPECT_TRUE(again.cols("properties").count("alloggiati_id"));
    EXPECT_EQ(again.one("SELECT guest_retention_months FROM guest_settings")->at(0).as_int(), 12);
    save_guests(again, b, pair());
    EXPECT_EQ(read_guests(again, b).size(), 2u);
}

TEST_F(GuestRegister, ADeletedBookingTakesItsGuestsToTheBinAndBack) {
    set_clock_local(2026, 1, 20, 10, 0, 0);
    const auto b = booking("2026-01-10", "2026-01-12");
    const auto other = booking("2026-01-11", "2026-01-13");
    save_guests(s, b, pair());
    save_guests(s, other, {italian_head(ROLE_SINGLE, "Rossi", "Ugo", 1, "1970-01-01", "X1")});
    const auto before = read_guests(s, b);
    delete_bookings(s, plan_delete(s, {b}));
    EXPECT_EQ(guest_count(s, b), 0);
    EXPECT_EQ(guest_count(s, other), 1);
    ASSERT_EQ(s.one("SELECT count(*) FROM bin_guests")->at(0).as_int(), 2);
    // Still sealed in the bin.
    for (const Row& r : s.all("SELECT identity FROM bin_guests"))
        EXPECT_EQ(r.at(0).text().find("Bianchi"), std::string::npos);
    auto entries = bin_entries(s);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(bin_restore(s, entries).restored, 1);
    EXPECT_EQ(read_guests(s, b), before);
    EXPECT_EQ(s.one("SELECT count(*) FROM bin_guests")->at(0).as_int(), 0);

    // Pruned with their booking.
    delete_bookings(s, plan_delete(s, {b}));
    bin_prune(s, add_days(Date{2026, 1, 20}, BIN_DAYS + 1));
    EXPECT_EQ(s.one("SELECT count(*) FROM bin_guests")->at(0).as_int(), 0);
    reset_clock();
}

TEST_F(GuestRegister, IdentitiesGoAfterTheRetentionMonthsAtStart) {
    const auto old_stay = booking("2024-12-20", "31/12/2024");
    const auto recent = booking("2025-01-05", "2025-01-10");
    const auto binned = booking("2024-11-01", "2024-11-03");
    for (auto id : {old_stay, recent, binned}) save_guests(s, id, pair());
    delete_bookings(s, plan_delete(s, {binned}));
    // A booking a synchronisation removed leaves no guest behind.
    const auto gone = booking("2025-12-01", "2025-12-02");
    save_guests(s, gone, pair());
    s.run("DELETE FROM bookings WHERE id = ?", {gone});

    StartEnv env;
    env.day = Date{2026, 1, 5};
    after_open(s, env);
    const auto erased = read_guests(s, old_stay);
    ASSERT_EQ(erased.size(), 2u);  // the cards and the counts stay
    EXPECT_TRUE(erased[0].identity_erased);
    EXPECT_TRUE(erased[0].document_erased);
    EXPECT_EQ(erased[0].surname, "");
    EXPECT_EQ(erased[0].citizenship, test::ITALIA);
    EXPECT_FALSE(read_guests(s, recent)[0].identity_erased);
    EXPECT_TRUE(s.one("SELECT 1 FROM bin_guests WHERE identity IS NULL AND document IS NULL"));
    EXPECT_EQ(guest_count(s, gone), 0);
    EXPECT_FALSE(s.one("SELECT 1 FROM guests WHERE booking_id = ?", {gone}));

    // A longer retention keeps them; nothing to erase writes nothing.
    save_guest_retention_months(s, 24);
    EXPECT_EQ(guest_retention_months(s), 24);
    save_guests(s, old_stay, pair());
    const auto changes = s.total_changes();
    EXPECT_EQ(erase_expired_identities(s, Date{2026, 1, 5}), 0);
    EXPECT_EQ(s.total_changes(), changes);
    EXPECT_FALSE(read_guests(s, old_stay)[0].identity_erased);
}

// The erasing is a duty: when it fails the start says so in the log's lines,
// goes on, and the next start erases them.
TEST_F(GuestRegister, AnErasingThatFailsIsToldAndTriedAgainAtTheNextStart) {
    const auto old_stay = booking("2024-12-01", "2024-12-04");
    save_guests(s, old_stay, pair());
    s.run(
        "CREATE TEMP TRIGGER keep_guests BEFORE UPDATE ON guests "
        "BEGIN SELECT RAISE(ABORT, 'scheda bloccata'); END");
    StartEnv env;
    env.day = Date{2026, 1, 5};
    env.fs_type = 0xEF53;
    StartNotes notes = after_open(s, env);
    ASSERT_FALSE(notes.bin_log.empty());
    EXPECT_EQ(notes.bin_log[0].rfind(IDENTITY_ERASE_FAILED, 0), 0u) << notes.bin_log[0];
    EXPECT_NE(notes.bin_log[0].find("scheda bloccata"), std::string::npos) << notes.bin_log[0];
    EXPECT_FALSE(read_guests(s, old_stay)[0].identity_erased);
    // Not only at the first start of a day.
    s.run("DROP TRIGGER keep_guests");
    notes = after_open(s, env);
    EXPECT_TRUE(notes.bin_log.empty());
    EXPECT_TRUE(read_guests(s, old_stay)[0].identity_erased);
}

TEST_F(GuestRegister, RetentionKeptWithinItsBounds) {
    EXPECT_EQ(guest_retention_months(s), GUEST_RETENTION_MONTHS_DEFAULT);
    save_guest_retention_months(s, 0);
    EXPECT_EQ(guest_retention_months(s), 1);
    save_guest_retention_months(s, 100000);
    EXPECT_EQ(guest_retention_months(s), GUEST_RETENTION_MONTHS_MAX);
}

TEST(MonthsBefore, EndsOfMonths) {
    EXPECT_EQ(months_before(Date{2026, 3, 31}, 1), (Date{2026, 2, 28}));
    EXPECT_EQ(months_before(Date{2026, 1, 15}, 12), (Date{2025, 1, 15}));
    EXPECT_EQ(months_before(Date{2024, 2, 29}, 12), (Date{2023, 2, 28}));
    EXPECT_EQ(months_before(Date{2026, 1, 5}, 13), (Date{2024, 12, 5}));
}

}  // namespace
}  // namespace rr
