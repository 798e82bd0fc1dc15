#include "lodgify/sync.h"

#include <gtest/gtest.h>

#include <atomic>

#include "lodgify/records.h"
#include "model/booking_records.h"
#include "model/model_fixture.h"
#include "model/platform_defaults.h"
#include "net/fake_server.h"
#include "store/lodgify_tables.h"
#include "support/fixed_clock.h"

namespace rr {
namespace {

using test::Answer;
using test::FakeServer;

constexpr const char* FIRST = "/v2/reservations/bookings";

// The requests of the older reading, without the documented lists that are
// asked first (docs/booking-services.md).
std::vector<test::Recorded> older(const std::vector<test::Recorded>& all) {
    std::vector<test::Recorded> out;
    for (const test::Recorded& r : all)
        if (r.query.find("stayFilter=") == std::string::npos && r.path != "/v1/reservation")
            out.push_back(r);
    return out;
}

// One Lodgify booking record as the v2 API writes it.
Json rec(Json id, const std::string& status = "Booked", const std::string& guest = "Mario Rossi",
         double total = 450.5, const std::string& arrival = "2030-05-01",
         const std::string& departure = "2030-05-04", Json property = 1001) {
    Json r = Json::object();
    if (!id.is_null()) r["id"] = id;
    r["property_id"] = property;
    r["arrival"] = arrival + "T15:00:00";
    r["departure"] = departure;
    r["status"] = status;
    if (!guest.empty()) r["guest"] = {{"name", guest}, {"email", "m@x.it"}};
    r["source"] = "Booking.com";
    r["total_amount"] = total;
    r["rooms"] =
        Json::array({{{"guest_breakdown", {{"adults", 2}, {"children", 1}, {"infants", 1}}}}});
    return r;
}

class LodgifySync : public ::testing::Test {
  protected:
    test::FixedClock fixed_clock;
    test::TempDir keys;
    CredentialVault vault{keys / "credentials.key"};
    test::ModelDb db;
    Store& s = db.store();
    FakeServer server;
    std::int64_t apt = 0;

    void SetUp() override {
        apt = db.property("Casa Blu");
        s.run("INSERT INTO lodgify_properties (lodgify_id, name) VALUES ('1001', 'Blu')");
        s.run("INSERT INTO lodgify_property_mapping VALUES (?, '1001', 'Blu')", {apt});
    }

    LodgifyFields fields(const std::string& past = "3650", const std::string& future = "730") {
        LodgifyFields f;
        f.key = "k-123";
        f.base = server.base();
        f.past = past;
        f.future = future;
        return f;
    }
    std::string query(int offset, const DateWindow& w, const char* from = "start_date",
                      const char* to = "end_date") {
        std::string q =
            from ? std::string(from) + "=" + w.start + "&" + to + "=" + w.end + "&" : std::string();
        return q + "limit=100&offset=" + std::to_string(offset);
    }
    // The records as the first page of the first path and style.
    void serve(const Json& records) {
        server.answer(FIRST, query(0, lodgify_sync_window(fields())),
                      Answer{200, json_compact(Json{{"items", records}})});
    }
    SourceOutcome run(bool quiet = true) { return lodgify_sync(s, fields(), quiet, vault); }

    std::optional<Row> lodgify_row(const std::string& eid) {
        return s.one("SELECT * FROM bookings WHERE external_source = 'Lodgify' AND external_id = ?",
                     {eid});
    }
    std::int64_t count(const std::string& sql) { return s.one(sql)->at(0).as_int(); }
    std::int64_t manual(const test::Cols& cols) { return db.booking(apt, cols); }
    std::vector<SourceLogEntry> log() { return lodgify_log_entries(s); }
};

SourceCounts counts(int ins, int upd, int lnk, int mrg, int can, int del, int skip) {
    return SourceCounts{ins, upd, lnk, mrg, can, del, skip};
}

TEST_F(LodgifySync, InsertThenTwoRunsInARowUpdate) {
    serve(Json::array({rec(501), rec("A-7", "", "Anna", 100)}));
    SourceOutcome first = run(false);
    ASSERT_TRUE(first.completed) << first.problem;
    EXPECT_EQ(first.counts, counts(2, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(first.path, FIRST);
    EXPECT_TRUE(first.refresh);
    ASSERT_EQ(first.notices.size(), 1u);
    EXPECT_EQ(first.notices[0],
              Notice::info("Sincronizzazione completata.\n\nNuove: 2\nAggiornate: 0\n"
                           "Manuali collegate: 0\nDuplicati uniti: 0\n"
                           "Cancellate/rifiutate escluse: 0\nEliminate localmente: 0\n"
                           "Non associate: 0\n"
                           // Both stays are on the same nights of one apartment.
                           "Sovrapposizioni nuove: 1",
                           LODGIFY_TITLE));
    Row b = *lodgify_row("501");
    EXPECT_EQ(b.get("property_id").as_int(), apt);
    EXPECT_EQ(b.get("platform").text(), "Booking");
    EXPECT_EQ(b.get("guest").text(), "Mario Rossi");
    EXPECT_EQ(b.get("checkin").text(), "2030-05-01");
    EXPECT_EQ(b.get("checkout").text(), "2030-05-04");
    EXPECT_DOUBLE_EQ(b.get("gross").as_real(), 450.5);
    EXPECT_EQ(b.get("guests").as_int(), 4);
    EXPECT_EQ(b.get("adults_taxable").as_int(), 2);
    EXPECT_EQ(b.get("minors_taxable").as_int(), 1);
    EXPECT_EQ(b.get("minors_exempt").as_int(), 1);
    EXPECT_EQ(b.get("other_exempt").as_int(), 0);
    EXPECT_EQ(b.get("extra").as_real(), 0);
    EXPECT_EQ(b.get("notes").text(), "Importata da Lodgify. Stato: booked");
    EXPECT_EQ(b.get("external_property_id").text(), "1001");
    EXPECT_EQ(b.get("external_status").text(), "booked");
    EXPECT_EQ(b.get("manual_override").as_int(), 0);
    EXPECT_TRUE(b.get("manual_platform").is_null());
    EXPECT_EQ(b.get("rent_collected_by").text(), "manager");  // Booking's default
    // One time stamp for the whole run.
    std::string stamp = b.get("created").text();
    EXPECT_EQ(stamp, "2026-06-10T10:00:00.000000");
    EXPECT_EQ(stamp.size(), 26u);
    EXPECT_EQ(b.get("last_synced_at").text(), stamp);
    EXPECT_EQ(lodgify_row("A-7")->get("created").text(), stamp);
    EXPECT_EQ(s.one("SELECT last_sync FROM lodgify_settings")->at(0).text(), stamp);
    EXPECT_EQ(lodgify_row("A-7")->get("notes").text(), "Importata da Lodgify. Stato: non indicato");

    const std::string summary =
        "Sincronizzazione /v2/reservations/bookings: 2 nuove, 0 aggiornate, 0 collegate, 0 "
        "duplicati uniti, 0 cancellate/rifiutate escluse, 0 eliminate localmente, 0 non associate.";
    EXPECT_EQ(first.summary, summary + "\nSovrapposizioni nuove: 1");
    EXPECT_EQ(log()[0].level, "OK");
    EXPECT_EQ(log()[0].message, summary + "\nSovrapposizioni nuove: 1");

    advance_clock(std::chrono::minutes(5));
    SourceOutcome second = run();
    EXPECT_EQ(second.counts, counts(0, 2, 0, 0, 0, 0, 0));
    EXPECT_TRUE(second.notices.empty());  // quiet
    // The pair is there already: no line this time.
    EXPECT_EQ(second.summary.find("Sovrapposizioni"), std::string::npos) << second.summary;
    EXPECT_EQ(count("SELECT count(*) FROM bookings"), 2);
    b = *lodgify_row("501");
    EXPECT_EQ(b.get("notes").text(),
              "Importata da Lodgify. Stato: booked\nCollegata a Lodgify. Stato: booked");
    EXPECT_EQ(b.get("created").text(), stamp);
    EXPECT_EQ(b.get("last_synced_at").text(), "2026-06-10T10:05:00.000000");
    // A third run with nothing changed adds no further line.
    run();
    EXPECT_EQ(lodgify_row("501")->get("notes").text(),
              "Importata da Lodgify. Stato: booked\nCollegata a Lodgify. Stato: booked");
}

TEST_F(LodgifySync, StatusChanges) {
    serve(Json::array({rec(1), rec(2)}));
    run();
    // booked -> declined removes it; booked -> open adds a marker line.
    serve(Json::array({rec(1, " Declined "), rec(2, "Open")}));
    SourceOutcome o = run();
    EXPECT_EQ(o.counts, counts(0, 1, 0, 0, 1, 0, 0));
    EXPECT_FALSE(lodgify_row("1"));
    EXPECT_EQ(lodgify_row("2")->get("notes").text(),
              "Importata da Lodgify. Stato: booked\nCollegata a Lodgify. Stato: open");
    EXPECT_EQ(lodgify_row("2")->get("external_status").text(), "open");
    // A cancellation of a booking never stored is still counted.
    serve(Json::array({rec(3, "cancelled"), [] {
                           Json r = rec(4);
                           r["is_deleted"] = true;
                           return r;
                       }()}));
    EXPECT_EQ(run().counts, counts(0, 0, 0, 0, 2, 0, 0));
    EXPECT_EQ(count("SELECT count(*) FROM bookings"), 1);
}

TEST_F(LodgifySync, CancelledAfterEditAndAfterLinkIsRemoved) {
    std::int64_t typed = manual({{"guest", "Anna Verdi"},
                                 {"checkin", "02/06/2030"},
                                 {"checkout", "2030-06-05"},
                                 {"platform", "Booking"},
                                 {"gross", 300.0}});
    serve(
        Json::array({rec(1), rec(2, "Booked", "Anna Verdi", 300.01, "2030-06-02", "2030-06-05")}));
    EXPECT_EQ(run().counts, counts(1, 0, 1, 0, 0, 0, 0));
    EXPECT_EQ(lodgify_row("2")->get("id").as_int(), typed);
    s.run("UPDATE bookings SET manual_override = 1, guest = 'Edited' WHERE external_id = '1'");

    serve(Json::array({rec(1, "Cancelled"), rec(2, "canceled")}));
    EXPECT_EQ(run().counts, counts(0, 0, 0, 0, 2, 0, 0));
    EXPECT_EQ(count("SELECT count(*) FROM bookings"), 0);
}

TEST_F(LodgifySync, LocallyDeletedBookingsStayOut) {
    serve(Json::array({rec(1), rec(2)}));
    run();
    DeletePlan plan = plan_delete(
        s, {lodgify_row("1")->get("id").as_int(), lodgify_row("2")->get("id").as_int()});
    delete_bookings(s, plan);
    // Ignored and cancelled: cancelled; ignored only: locally deleted.
    serve(Json::array({rec(1, "declined"), rec(2)}));
    SourceOutcome o = run(false);
    EXPECT_EQ(o.counts, counts(0, 0, 0, 0, 1, 1, 0));
    EXPECT_EQ(count("SELECT count(*) FROM bookings"), 0);
    ASSERT_EQ(o.notices.size(), 1u);
    EXPECT_NE(o.notices[0].text.find("Eliminate localmente: 1\n"), std::string::npos);
    // Restored, it comes back at the next run.
    s.run("DELETE FROM lodgify_ignored_bookings WHERE external_id = '2'");
    EXPECT_EQ(run().counts, counts(1, 0, 0, 0, 1, 0, 0));
}

TEST_F(LodgifySync, UnmappedAndIdLessAreSkipped) {
    Json noid = rec(nullptr);
    Json other = rec(9, "Booked", "Mario", 1, "2030-05-01", "2030-05-04", "2002");
    Json noprop = rec(10);
    noprop.erase("property_id");
    serve(Json::array({noid, other, noprop, rec(11)}));
    SourceOutcome o = run();
    EXPECT_EQ(o.counts, counts(1, 0, 0, 0, 0, 0, 3));
    EXPECT_EQ(count("SELECT count(*) FROM bookings"), 1);
    EXPECT_NE(o.summary.find(", 3 non associate."), std::string::npos);
}

TEST_F(LodgifySync, EditedBookingKeepsItsValuesAndIsCountedAsUpdated) {
    serve(Json::array({rec(1)}));
    run();
    std::int64_t other = db.property("Casa Rossa");
    s.run(
        "UPDATE bookings SET manual_override = 1, property_id = ?, platform = 'Airbnb', "
        "guest = 'Luigi', checkin = '10/05/2030', checkout = '2030-05-12', gross = 999, "
        "guests = 1, adults_taxable = 1, minors_taxable = 0, minors_exempt = 0, extra = 15, "
        "notes = 'Mie note'",
        {other});
    Json changed = rec(1, "Open", "Mario Bianchi", 500, "2030-05-02", "2030-05-05");
    changed["propertyId"] = changed["property_id"];
    changed.erase("property_id");
    serve(Json::array({changed}));
    EXPECT_EQ(run().counts, counts(0, 1, 0, 0, 0, 0, 0));
    Row b = *lodgify_row("1");
    EXPECT_EQ(b.get("property_id").as_int(), other);
    EXPECT_EQ(b.get("platform").text(), "Airbnb");
    EXPECT_EQ(b.get("guest").text(), "Luigi");
    EXPECT_EQ(b.get("checkin").text(), "10/05/2030");
    EXPECT_EQ(b.get("checkout").text(), "2030-05-12");
    EXPECT_EQ(b.get("gross").as_real(), 999);
    EXPECT_EQ(b.get("guests").as_int(), 1);
    EXPECT_EQ(b.get("extra").as_real(), 15);
    EXPECT_EQ(b.get("notes").text(), "Mie note\nCollegata a Lodgify. Stato: open");
    EXPECT_EQ(b.get("external_status").text(), "open");
    EXPECT_EQ(b.get("manual_override").as_int(), 1);
    EXPECT_EQ(b.get("last_synced_at").text(),
              s.one("SELECT last_sync FROM lodgify_settings")->at(0).text());

    // Without the override the same answer rewrites the content.
    s.run("UPDATE bookings SET manual_override = 0");
    run();
    b = *lodgify_row("1");
    EXPECT_EQ(b.get("property_id").as_int(), apt);
    EXPECT_EQ(b.get("guest").text(), "Mario Bianchi");
    EXPECT_EQ(b.get("checkin").text(), "2030-05-02");
    EXPECT_EQ(b.get("gross").as_real(), 500);
    EXPECT_EQ(b.get("extra").as_real(), 15);  // kept
}

TEST_F(LodgifySync, TieAt160LinksTheLowerId) {
    test::Cols same = {{"guest", ""},
                       {"checkin", "2030-05-01"},
                       {"checkout", "2030-05-04"},
                       {"platform", "Booking"},
                       {"gross", 450.5}};
    std::int64_t low = manual(same);
    std::int64_t high = manual(same);
    // No guest on either side: 100 + 25 + 35.
    EXPECT_EQ(lodgify_find_manual_match(s, apt, "2030-05-01", "2030-05-04", "", "Booking.com",
                                        450.5, std::nullopt),
              low);
    serve(Json::array({rec(7, "Booked", "")}));
    EXPECT_EQ(run().counts, counts(0, 0, 1, 0, 0, 0, 0));
    Row b = *lodgify_row("7");
    EXPECT_EQ(b.get("id").as_int(), low);
    EXPECT_EQ(b.get("notes").text(), "Collegata a Lodgify. Stato: booked");
    EXPECT_EQ(b.get("guests").as_int(), 4);
    EXPECT_EQ(b.get("external_property_id").text(), "1001");
    EXPECT_TRUE(s.one("SELECT external_id FROM bookings WHERE id = ?", {high})->at(0).is_null());
}

TEST_F(LodgifySync, ScoresOf110And100GiveNoMatch) {
    // 100 + 25 (platform) - 15 (gross far off) = 110; nothing to compare = 100.
    std::int64_t a = manual({{"checkin", "2030-05-01"},
                             {"checkout", "2030-05-04"},
                             {"platform", "Booking"},
                             {"gross", 200.0}});
    std::int64_t b = manual({{"checkin", "2030-05-01"}, {"checkout", "2030-05-04"}});
    serve(Json::array({rec(7, "Booked", "")}));
    EXPECT_EQ(run().counts, counts(1, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(count("SELECT count(*) FROM bookings"), 3);
    EXPECT_NE(lodgify_row("7")->get("id").as_int(), a);
    EXPECT_NE(lodgify_row("7")->get("id").as_int(), b);
}

TEST_F(LodgifySync, ManualBookingEnteredAfterTheImportIsMerged) {
    serve(Json::array({rec(1)}));
    run();
    std::int64_t imported = lodgify_row("1")->get("id").as_int();
    std::int64_t typed = manual({{"guest", "mario rossi"},
                                 {"checkin", "01/05/2030"},
                                 {"checkout", "04/05/2030"},
                                 {"platform", "Booking"},
                                 {"gross", 450.0},
                                 {"extra", 20.0},
                                 {"notes", "Chiavi in portineria"}});
    SourceOutcome o = run();
    EXPECT_EQ(o.counts, counts(0, 0, 0, 1, 0, 0, 0));
    EXPECT_NE(o.summary.find("1 duplicati uniti"), std::string::npos);
    EXPECT_FALSE(s.one("SELECT 1 FROM bookings WHERE id = ?", {imported}));
    Row b = *lodgify_row("1");
    EXPECT_EQ(b.get("id").as_int(), typed);
    EXPECT_EQ(b.get("guest").text(), "Mario Rossi");
    EXPECT_EQ(b.get("checkin").text(), "2030-05-01");
    EXPECT_EQ(b.get("gross").as_real(), 450.5);
    EXPECT_EQ(b.get("extra").as_real(), 20);
    EXPECT_EQ(b.get("notes").text(), "Chiavi in portineria\nCollegata a Lodgify. Stato: booked");
    EXPECT_EQ(count("SELECT count(*) FROM bookings"), 1);
    // Linked now: the next run updates it.
    EXPECT_EQ(run().counts, counts(0, 1, 0, 0, 0, 0, 0));
}

TEST_F(LodgifySync, TheGuestsOfAMergedCopyStayWithTheStay) {
    serve(Json::array({rec(1)}));
    run();
    const std::int64_t imported = lodgify_row("1")->get("id").as_int();
    s.run("INSERT INTO guests (booking_id, position, role) VALUES (?, 1, 17), (?, 2, 19)",
          {imported, imported});
    const std::int64_t typed = manual({{"guest", "mario rossi"},
                                       {"checkin", "01/05/2030"},
                                       {"checkout", "04/05/2030"},
                                       {"platform", "Booking"},
                                       {"gross", 450.0}});
    EXPECT_EQ(run().counts, counts(0, 0, 0, 1, 0, 0, 0));
    EXPECT_EQ(count("SELECT count(*) FROM guests WHERE booking_id = " + std::to_string(typed)), 2);
    EXPECT_EQ(count("SELECT count(*) FROM guests"), 2);
}

TEST_F(LodgifySync, ChildrenExemptFlagOfTheApartment) {
    s.run("UPDATE property_settings SET lodgify_children_exempt = 1 WHERE property_id = ?", {apt});
    serve(Json::array({rec(1)}));
    run();
    Row b = *lodgify_row("1");
    EXPECT_EQ(b.get("adults_taxable").as_int(), 2);
    EXPECT_EQ(b.get("minors_taxable").as_int(), 0);
    EXPECT_EQ(b.get("minors_exempt").as_int(), 2);
    EXPECT_EQ(b.get("guests").as_int(), 4);
}

TEST_F(LodgifySync, PagingAcrossStylesAndAServerThatIgnoresOffset) {
    DateWindow w = lodgify_sync_window(fields());
    Json page1 = Json::array(), page2 = Json::array(), page3 = Json::array();
    for (int i = 0; i < 100; ++i) page1.push_back(rec(i));
    for (int i = 100; i < 200; ++i) page2.push_back(rec(i));
    for (int i = 200; i < 250; ++i) page3.push_back(rec(i));
    // The first style answers with nothing; the second pages by offset, and
    // its records sit under "data".
    server.answer(FIRST, query(0, w), Answer{200, "{\"items\": []}"});
    const char* from = "arrival_from";
    const char* to = "arrival_to";
    server.answer(FIRST, query(0, w, from, to), Answer{200, json_compact(Json{{"data", page1}})});
    server.answer(FIRST, query(100, w, from, to), Answer{200, json_compact(page2)});
    server.answer(FIRST, query(200, w, from, to), Answer{200, json_compact(page3)});
    std::vector<std::pair<std::string, int>> seen;
    std::atomic<bool> cancel{false};
    FetchedBookings f = lodgify_fetch_bookings(
        lodgify_connection(fields()), w, cancel,
        [&](const std::string& path, int page) { seen.emplace_back(path, page); });
    EXPECT_EQ(f.records.size(), 250u);
    EXPECT_EQ(f.path, FIRST);
    // The documented lists first (not there), then the older reading.
    EXPECT_EQ(
        seen,
        (std::vector<std::pair<std::string, int>>{
            {FIRST, 1}, {"/v1/reservation", 1}, {FIRST, 1}, {FIRST, 1}, {FIRST, 2}, {FIRST, 3}}));

    // A path answering the same page whatever the offset: two requests, the
    // first page's bookings.
    FakeServer stubborn;
    stubborn.answer(FIRST, Answer{200, json_compact(page1)});
    LodgifyConnection c = lodgify_connection(fields());
    c.base = stubborn.base();
    f = lodgify_fetch_bookings(c, w);
    EXPECT_EQ(f.records.size(), 100u);
    ASSERT_EQ(older(stubborn.requests()).size(), 2u);
    EXPECT_EQ(older(stubborn.requests())[1].query, query(100, w));
}

TEST_F(LodgifySync, IdLessRecordsAreTakenOncePerFetch) {
    Json a = rec(nullptr, "Booked", "A"), b = rec(nullptr, "Booked", "B");
    Json a_reordered = Json::object();
    // The same record with its keys in another order is the same identity.
    std::vector<std::string> names;
    for (auto& [k, v] : a.items()) names.push_back(k);
    for (auto k = names.rbegin(); k != names.rend(); ++k) a_reordered[*k] = a[*k];
    EXPECT_EQ(lodgify_identity(a), lodgify_identity(a_reordered));
    EXPECT_NE(lodgify_identity(a), lodgify_identity(b));
    EXPECT_EQ(lodgify_identity(a).rfind("NOID:", 0), 0u);
    EXPECT_EQ(lodgify_identity(rec(0)), "0");
    serve(Json::array({a, b, a_reordered, rec(5), rec(5)}));
    FetchedBookings f =
        lodgify_fetch_bookings(lodgify_connection(fields()), lodgify_sync_window(fields()));
    EXPECT_EQ(f.records.size(), 3u);
}

TEST_F(LodgifySync, EveryPathWithoutRecordsOrFailing) {
    for (const std::string& p : lodgify_booking_paths()) server.answer(p, Answer{200, "[]"});
    SourceOutcome o = run(false);
    EXPECT_FALSE(o.completed);
    // The documented v2 list answered otherwise; the v1 list is unknown.
    const std::string none =
        "Prenotazioni Lodgify non disponibili.\n/v1/reservation: HTTP 404: Not Found";
    EXPECT_EQ(o.problem, none);
    ASSERT_EQ(o.notices.size(), 1u);
    EXPECT_EQ(o.notices[0], Notice::error(none, LODGIFY_TITLE));
    EXPECT_EQ(older(server.requests()).size(), 20u);
    EXPECT_EQ(log()[0].level, "ERRORE");
    EXPECT_EQ(log()[0].message, o.problem);
    EXPECT_EQ(s.one("SELECT last_sync FROM lodgify_settings")->at(0).text(), "");

    // Every path failing: the documented list's failure, then the last six
    // noted lines.
    FakeServer down;
    LodgifyFields f = fields();
    f.base = down.base();
    o = lodgify_sync(s, f, true, vault);
    std::string expected =
        "Prenotazioni Lodgify non disponibili.\n/v2/reservations/bookings: HTTP 404: Not Found";
    for (const char* p : {"/v1/bookings", "/bookings"})
        for (int i = 0; i < (std::string(p) == "/bookings" ? 4 : 2); ++i)
            expected += std::string("\n") + p + ": HTTP 404: Not Found";
    EXPECT_EQ(o.problem, expected);
    EXPECT_TRUE(o.notices.empty());  // quiet
}

TEST_F(LodgifySync, DateWindowFromTheFields) {
    Date t{2025, 3, 1};
    LodgifyFields f = fields("10", "20,9");
    EXPECT_EQ(lodgify_sync_window(f, t), (DateWindow{"2025-02-19", "2025-03-21"}));
    EXPECT_EQ(lodgify_sync_window(fields("0", "abc"), t), (DateWindow{"2015-03-04", "2027-03-01"}));
    EXPECT_EQ(lodgify_sync_window(fields("99999999999", "99999999999"), t),
              (DateWindow{"0001-01-01", "9999-12-31"}));

    // The run uses the fields at the moment of the run and saves them first.
    DateWindow w = lodgify_sync_window(f);
    server.answer(FIRST, query(0, w), Answer{200, json_compact(Json::array({rec(1)}))});
    SourceOutcome o = lodgify_sync(s, f, true, vault);
    EXPECT_TRUE(o.completed) << o.problem;
    EXPECT_EQ(older(server.requests())[0].query, query(0, w));
    Row cfg = *s.one("SELECT days_past, days_future FROM lodgify_settings");
    EXPECT_EQ(cfg.get("days_past").as_int(), 10);
    EXPECT_EQ(cfg.get("days_future").as_int(), 20);
}

TEST_F(LodgifySync, NoMappingFetchesNothing) {
    s.run("DELETE FROM lodgify_property_mapping");
    SourceOutcome o = run(false);
    EXPECT_FALSE(o.completed);
    ASSERT_EQ(o.notices.size(), 1u);
    EXPECT_EQ(o.notices[0], Notice::warning(NO_MAPPING, LODGIFY_TITLE));
    EXPECT_EQ(log()[0].level, "ATTENZIONE");
    EXPECT_EQ(log()[0].message, NO_MAPPING);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(LodgifySync, PropertiesAreImportedFirstWhenNoneIsStored) {
    s.run("DELETE FROM lodgify_properties");
    server.answer("/v2/properties", Answer{200, "[{\"id\": 1001, \"name\": \"Blu\"}]"});
    serve(Json::array({rec(1)}));
    EXPECT_EQ(run().counts, counts(1, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(count("SELECT count(*) FROM lodgify_properties"), 1);
    // A failed import is only logged.
    s.run("DELETE FROM lodgify_properties");
    server.answer("/v2/properties", Answer{500, "x"});
    SourceOutcome o = run();
    EXPECT_TRUE(o.completed);
    auto entries = log();
    EXPECT_EQ(entries[1].level, "ERRORE");
    EXPECT_EQ(entries[1].message.rfind("Nessun endpoint Lodgify ha risposto.", 0), 0u);
}

TEST_F(LodgifySync, CancelStopsBeforeTheNextRequestAndWritesNothing) {
    serve(Json::array({rec(1)}));
    std::atomic<bool> cancel{true};
    SourceOutcome o = lodgify_sync(s, fields(), false, vault, cancel);
    EXPECT_TRUE(o.cancelled);
    EXPECT_TRUE(o.notices.empty());
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(count("SELECT count(*) FROM bookings"), 0);
    EXPECT_EQ(log()[0], (SourceLogEntry{log()[0].created_at, "ATTENZIONE", CANCELLED_BY_USER}));
}

TEST_F(LodgifySync, StoreFailureKeepsWhatWasWritten) {
    s.run(
        "CREATE TRIGGER boom BEFORE INSERT ON bookings WHEN NEW.guest = 'Boom' "
        "BEGIN SELECT RAISE(ABORT, 'guasto'); END");
    serve(Json::array({rec(1), rec(2, "Booked", "Boom"), rec(3)}));
    SourceOutcome o = run(false);
    EXPECT_FALSE(o.completed);
    EXPECT_FALSE(o.refresh);
    EXPECT_EQ(o.counts, counts(1, 0, 0, 0, 0, 0, 0));
    EXPECT_NE(o.problem.find("guasto"), std::string::npos);
    ASSERT_EQ(o.notices.size(), 1u);
    EXPECT_EQ(o.notices[0].kind, Notice::Kind::error);
    EXPECT_TRUE(lodgify_row("1"));
    EXPECT_FALSE(lodgify_row("3"));
    EXPECT_EQ(s.one("SELECT last_sync FROM lodgify_settings")->at(0).text(), "");
    EXPECT_EQ(log()[0].level, "ERRORE");
}

TEST_F(LodgifySync, AutoSyncFromTheStoredRow) {
    serve(Json::array({rec(1)}));
    LodgifyFields f = fields();
    // auto_sync off, or no key stored: nothing runs.
    EXPECT_FALSE(lodgify_auto_sync(s, f, vault));
    s.run("UPDATE lodgify_settings SET auto_sync = 1, api_key = '  '");
    EXPECT_FALSE(lodgify_auto_sync(s, f, vault));
    EXPECT_TRUE(server.requests().empty());
    // A stored key (protected or plain) with auto_sync on: a quiet run.
    s.run("UPDATE lodgify_settings SET api_key = 'rrsec1:AAAA'");
    auto o = lodgify_auto_sync(s, f, vault);
    ASSERT_TRUE(o);
    EXPECT_TRUE(o->completed);
    EXPECT_TRUE(o->notices.empty());
    EXPECT_TRUE(lodgify_row("1"));
    // An unreadable stored key leaves the field empty: it is not overwritten.
    f.key = "";
    std::string stored = s.one("SELECT api_key FROM lodgify_settings")->at(0).text();
    EXPECT_FALSE(lodgify_auto_sync(s, f, vault));
    EXPECT_EQ(s.one("SELECT api_key FROM lodgify_settings")->at(0).text(), stored);
}

TEST(LodgifyManualMatch, ScoreExamples) {
    test::ModelDb db;
    Store& s = db.store();
    std::int64_t apt = db.property("A");
    auto add = [&](const std::string& guest, const std::string& platform, double gross,
                   const std::string& ci = "2030-05-01", const Value& eid = nullptr) {
        return db.booking(apt, {{"guest", guest},
                                {"platform", platform},
                                {"gross", gross},
                                {"checkin", ci},
                                {"checkout", "2030-05-04"},
                                {"external_id", eid}});
    };
    auto match = [&](const std::string& guest, const std::string& platform, double gross,
                     std::optional<std::int64_t> exclude = std::nullopt) {
        return lodgify_find_manual_match(s, apt, "2030-05-01", "04/05/2030", guest, platform, gross,
                                         exclude);
    };
    // Alone: different guest, nothing else = 65, a match; with a different
    // platform = 57, never.
    std::int64_t only = add("Rossi", "", 0);
    EXPECT_EQ(match("Bianchi", "", 0), only);
    EXPECT_EQ(match("Bianchi", "Airbnb", 0), only);  // no platform stored: not compared
    s.run("UPDATE bookings SET platform = 'Booking'");
    EXPECT_EQ(match("Bianchi", "Airbnb", 0), std::nullopt);
    EXPECT_EQ(match("Bianchi", "booking.com", 0), only);  // keys equal: 90
    EXPECT_EQ(match("Bianchi", "", 0, only), std::nullopt);

    // Among several: 115 matches (different guest, same platform, 0.50 off).
    s.run("UPDATE bookings SET gross = 200, guest = 'Rossi'");  // 75
    std::int64_t second = add("Verdi", "Booking", 100.5);
    EXPECT_EQ(match("Bianchi", "Booking", 100), second);
    // Different dates or a synchronised booking are never candidates.
    add("Bianchi", "Booking", 100, "2030-05-02");
    add("Bianchi", "Booking", 100, "2030-05-01", "X-1");
    add("Bianchi", "Booking", 100, "2030-05-01", "  ");  // blank id: manual
    std::int64_t blank = s.last_insert_id();
    EXPECT_EQ(match("Bianchi", "Booking", 100.01), blank);  // 210
    EXPECT_EQ(match("bianchi", "Booking", 100.02), blank);  // 0.02 counts as equal: 210
    // One contains the other: +30.
    EXPECT_EQ(match("Luca Bianchi", "", 0), blank);
}

TEST(LodgifyMergeNotes, MarkerAddedOnce) {
    struct Case {
        const char* notes;
        const char* status;
        const char* expected;
    } cases[] = {
        {"", "booked", "Collegata a Lodgify. Stato: booked"},
        {"  ", "", "Collegata a Lodgify. Stato: non indicato"},
        {" Chiavi \n", "open", "Chiavi\nCollegata a Lodgify. Stato: open"},
        {"x\nCOLLEGATA A LODGIFY. STATO: BOOKED", "booked",
         "x\nCOLLEGATA A LODGIFY. STATO: BOOKED"},
        {"Collegata a Lodgify. Stato: booked", "open",
         "Collegata a Lodgify. Stato: booked\nCollegata a Lodgify. Stato: open"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lodgify_merge_notes(c.notes, c.status), c.expected) << c.notes;
}

}  // namespace
}  // namespace rr

namespace rr {
namespace {

// A booking the run creates takes its platform's city-tax collector; one it
// updates keeps what it has.
TEST_F(LodgifySync, NewBookingsTakeThePlatformsCityTaxCollector) {
    save_platform_default(s, {"Booking", false, true});
    serve(Json::array({rec(501)}));
    ASSERT_TRUE(run(false).completed);
    EXPECT_EQ(lodgify_row("501")->get("city_tax_collected_by").text(), "portal");
    s.run("UPDATE bookings SET city_tax_collected_by = 'manager'");
    ASSERT_TRUE(run(false).completed);
    EXPECT_EQ(lodgify_row("501")->get("city_tax_collected_by").text(), "manager");
}

}  // namespace
}  // namespace rr
