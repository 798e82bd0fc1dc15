#include <gtest/gtest.h>

#include "base/dates.h"
#include "channels/bookings.h"
#include "channels/channel_fixture.h"
#include "channels/properties.h"
#include "sources/instant_waits.h"

namespace rr {
namespace {

using test::Answer;

// The older single requests, without the documented list that is asked for
// first (docs/booking-services.md), which pages.
std::vector<test::Recorded> older(const std::vector<test::Recorded>& all) {
    std::vector<test::Recorded> out;
    for (const test::Recorded& r : all)
        if (r.query.find("page") == std::string::npos) out.push_back(r);
    return out;
}

TEST(ChannelDate, AnyValueToADateText) {
    struct Case {
        const char* value;  // JSON
        const char* date;
    } cases[] = {
        {"null", ""},
        {R"("")", ""},
        {"0", ""},
        {"false", ""},
        {"[]", ""},
        {"{}", ""},
        {R"("2024-03-05")", "2024-03-05"},
        {R"("2024-03-05T15:00:00Z")", "2024-03-05"},
        {R"("05/03/2024")", "2024-03-05"},
        {R"("5/3/2024 10:00")", "5/3/2024 1"},  // ten characters, not a date
        {R"("2024-3-5")", "2024-03-05"},
        {R"("March 5th, 2024")", "March 5th,"},
        {R"("31/02/2024")", "31/02/2024"},
        {"20240305", "20240305"},
        {"true", "true"},
        {R"("àèìòùàèìòùàè")", "àèìòùàèìòù"},  // characters, not bytes
    };
    for (const Case& c : cases) EXPECT_EQ(channel_date(json_parse(c.value)), c.date) << c.value;
}

TEST(ChannelNormalize, NineValuesFromTheirPaths) {
    ChannelBooking b = channel_normalize_booking(
        json_parse(R"({"reservationId":991,"listing":{"_id":"L7"},"checkInDateLocalized":
        "2024-06-01","checkOutDateLocalized":"2024-06-04","guest":{"fullName":"Anna Bianchi"},
        "integration":{"name":"airbnb2"},"status":"confirmed","money":{"hostPayout":"350","subTotalPrice":"412,50"},
        "occupancy":{"numberOfGuests":3.9}})"),
        "Guesty");
    EXPECT_EQ(b, (ChannelBooking{"991", "L7", "2024-06-01", "2024-06-04", "Anna Bianchi", "airbnb2",
                                 "confirmed", 412.5, 3}));

    b = channel_normalize_booking(json_parse(R"({"id":"B1","apartment":{"id":5},
        "arrival":"01/07/2024","departure":"2024-07-03 10:00","guest-name":"x",
        "name":{"firstName":"Mario"},"channel":{"title":"Booking.com"},"price":true,
        "guests":0})"),
                                  "Smoobu");
    EXPECT_EQ(b, (ChannelBooking{"B1", "5", "2024-07-01", "2024-07-03", "Mario", "Booking.com", "",
                                 0, 1}));

    // Nothing found: the defaults; the source is the provider's name.
    b = channel_normalize_booking(json_parse(R"({"guestsCount":-2,"amount":"1.234,50",
        "source":{"other":1}})"),
                                  "Beds24");
    EXPECT_EQ(b, (ChannelBooking{"", "", "", "", "", "Beds24", "", 0, 1}));
    b = channel_normalize_booking(json_parse(R"({"totalPrice":1e300,"numberOfGuests":"2"})"),
                                  "Octorate");
    EXPECT_EQ(b.gross, 0);
    EXPECT_EQ(b.guests, 2);
    EXPECT_EQ(b.source, "Octorate");
    // Not an object at all.
    EXPECT_EQ(channel_normalize_booking(json_parse("[1,2]"), "Smoobu").source, "Smoobu");
}

TEST(ChannelNormalize, CancellationWordsInAnyCase) {
    for (const char* s : {"cancelled", "Canceled", "CANCELLED", "cancelled by guest", "deleted",
                          "Declined", "REJECTED", "Cancellation"})
        EXPECT_TRUE(source_status_cancelled(s)) << s;
    for (const char* s : {"no-show", "confirmed", "", "new", "modified"})
        EXPECT_FALSE(source_status_cancelled(s)) << s;
}

class ChannelSync : public test::ChannelTest {
  protected:
    std::int64_t apt = 0;
    void SetUp() override {
        apt = db.property("Mare", {{"platform", 11},
                                   {"booking_platform", 16},
                                   {"pm", 25},
                                   {"cedolare", 10},
                                   {"cleaning", 40}});
        s.run(
            "INSERT INTO channel_properties (provider, remote_id, name) VALUES "
            "('Smoobu', '10', 'Mare'), ('Beds24', '10', 'Mare B')");
        s.run(
            "INSERT INTO channel_property_mapping (provider, property_id, remote_id, "
            "remote_name) VALUES ('Smoobu', ?, '10', 'Mare'), ('Beds24', ?, '10', 'Mare B')",
            {apt, apt});
    }
    SourceOutcome sync(const std::string& provider, const std::string& answer) {
        server.answer(provider == "Smoobu" ? "/api/reservations" : "/api/bookings",
                      Answer{200, answer});
        return channel_sync(s, fields(provider), false, vault);
    }
    std::vector<Row> bookings() { return s.all("SELECT * FROM bookings ORDER BY id"); }
};

TEST_F(ChannelSync, NewUpdatedCancelledSkippedAndTheColumnsOfANewBooking) {
    SourceOutcome r = sync("Smoobu", R"({"bookings":[
        {"id":1,"apartment":{"id":10},"arrival":"2024-05-01","departure":"2024-05-04",
         "guest-name":"-","guestName":"Rossi","channel":{"name":"Booking.com"},"price":300,
         "adults":2,"status":"confirmed"},
        {"id":2,"apartment":{"id":99},"arrival":"2024-05-01","departure":"2024-05-02"},
        {"id":3,"apartment":{"id":99},"arrival":"2024-05-01","departure":"2024-05-02",
         "status":"cancelled"},
        {"id":4,"apartment":{"id":10},"arrival":"2024-05-01","departure":"","price":10},
        {"apartment":{"id":10},"arrival":"2024-05-01","departure":"2024-05-02"},
        {"id":5,"apartment":{"id":10},"arrival":"2024-05-01","departure":"2024-05-02",
         "status":"Cancelled by guest"},
        {"id":6,"apartment":{"id":10},"arrival":"2024-06-01","departure":"2024-06-02",
         "status":"no-show","guests":2},
        {"id":1,"apartment":{"id":10},"arrival":"2024-05-01","departure":"2024-05-05",
         "guestName":"Rossi","channel":"Booking.com","price":350,"status":"modified"}]})");
    EXPECT_TRUE(r.completed);
    EXPECT_TRUE(r.refresh);
    EXPECT_EQ(r.counts, (SourceCounts{2, 1, 0, 0, 1, 0, 4}));
    ASSERT_EQ(r.notices.size(), 1u);
    EXPECT_EQ(r.notices[0],
              Notice::info("Sincronizzazione Smoobu completata.\nNuove: 2\nAggiornate: "
                           "1\nCancellate: 1\nIgnorate: 4",
                           CHANNEL_TITLE));
    EXPECT_EQ(older(server.requests()).at(0).query, "limit=500");

    auto rows = bookings();
    ASSERT_EQ(rows.size(), 2u);
    const Row& b = rows[0];
    EXPECT_EQ(b["property_id"].as_int(), apt);
    EXPECT_EQ(b["platform"].text(), "Booking.com");
    EXPECT_EQ(b["guest"].text(), "Rossi");
    EXPECT_EQ(b["checkin"].text(), "2024-05-01");
    EXPECT_EQ(b["checkout"].text(), "2024-05-05");  // the second record updated it
    EXPECT_EQ(b["gross"].as_real(), 350);
    EXPECT_EQ(b["platform_pct"].as_real(), 16);  // Booking's percent of the apartment
    EXPECT_EQ(b["pm_pct"].as_real(), 25);
    EXPECT_EQ(b["cedolare_pct"].as_real(), 10);
    EXPECT_EQ(b["clean_cost"].as_real(), 40);
    for (const char* zero : {"clean_income", "manual_platform", "manual_pm", "extra"})
        EXPECT_EQ(b[zero].as_real(), 0) << zero;
    EXPECT_EQ(b["notes"].text(), "Importata da Smoobu");
    EXPECT_EQ(b["created"].text(), iso_date(today()));
    EXPECT_EQ(b["guests"].as_int(), 1);
    EXPECT_EQ(b["external_id"].text(), "1");
    EXPECT_EQ(b["external_source"].text(), "Smoobu");
    EXPECT_EQ(b["external_property_id"].text(), "10");
    EXPECT_EQ(b["external_status"].text(), "modified");
    EXPECT_EQ(b["city_tax"].as_real(), 0);
    EXPECT_EQ(b["manual_override"].as_int(), 0);
    // The no-show is kept.
    EXPECT_EQ(rows[1]["external_status"].text(), "no-show");
    EXPECT_EQ(rows[1]["guests"].as_int(), 2);
    EXPECT_EQ(rows[1]["platform"].text(), "Smoobu");
    EXPECT_EQ(rows[1]["platform_pct"].as_real(), 11);

    std::string stamp = b["last_synced_at"].text();
    EXPECT_EQ(rows[1]["last_synced_at"].text(), stamp);  // one time for the run
    EXPECT_EQ(stamp.size(), 26u);
    EXPECT_EQ(s.one("SELECT last_sync FROM channel_integrations WHERE provider = 'Smoobu'")
                  ->get("last_sync")
                  .text(),
              stamp);
    EXPECT_EQ(log("Smoobu")[0].message,
              "Sync Smoobu: 2 nuove, 1 aggiornate, 1 cancellate, 4 ignorate tramite /reservations");
}

TEST_F(ChannelSync, HandEditedBookingKeepsItsValuesButFollowsStatusAndCancellation) {
    sync("Smoobu", R"([{"id":"A","propertyId":10,"arrival":"2024-05-01","departure":"2024-05-04",
        "guestName":"Rossi","price":300}])");
    s.run(
        "UPDATE bookings SET guest = 'Rossi Mario', gross = 280, checkin = '02/05/2024', "
        "manual_override = 1");
    SourceOutcome r = sync("Smoobu", R"([{"id":"A","propertyId":10,"arrival":"2024-05-09",
        "departure":"2024-05-10","guestName":"X","price":999,"status":"modified"}])");
    EXPECT_EQ(r.counts, (SourceCounts{0, 1, 0, 0, 0, 0, 0}));
    Row b = bookings().at(0);
    EXPECT_EQ(b["guest"].text(), "Rossi Mario");
    EXPECT_EQ(b["gross"].as_real(), 280);
    EXPECT_EQ(b["checkin"].text(), "02/05/2024");
    EXPECT_EQ(b["checkout"].text(), "2024-05-04");
    EXPECT_EQ(b["external_status"].text(), "modified");

    r = sync("Smoobu", R"([{"id":"A","propertyId":10,"arrival":"2024-05-09",
        "departure":"2024-05-10","status":"CANCELED"}])");
    EXPECT_EQ(r.counts, (SourceCounts{0, 0, 0, 0, 1, 0, 0}));
    EXPECT_TRUE(bookings().empty());
}

TEST_F(ChannelSync, IncassoComesFromThePlatformOnceAndStaysAsTheUserSetIt) {
    s.run("INSERT INTO platform_defaults (platform, portal_withholds) VALUES ('Vrbo', 1)");
    const char* first = R"([
        {"id":"A","propertyId":10,"arrival":"2024-05-01","departure":"2024-05-04",
         "channel":{"name":"Airbnb"},"price":300},
        {"id":"B","propertyId":10,"arrival":"2024-05-05","departure":"2024-05-07",
         "channel":{"name":"Booking.com"},"price":200},
        {"id":"C","propertyId":10,"arrival":"2024-05-08","departure":"2024-05-09",
         "channel":{"name":"vrbo"},"price":100}])";
    sync("Smoobu", first);
    auto collected = [&] {
        std::vector<std::string> out;
        for (const Row& b : bookings()) out.push_back(b["rent_collected_by"].text());
        return out;
    };
    EXPECT_EQ(collected(), (std::vector<std::string>{"portal", "manager", "portal"}));

    // The user changes it: A by hand outside the form (no override), C in
    // the form; the defaults change too. The next run changes neither.
    s.run("UPDATE bookings SET rent_collected_by = 'manager' WHERE external_id = 'A'");
    s.run(
        "UPDATE bookings SET rent_collected_by = 'manager', manual_override = 1 "
        "WHERE external_id = 'C'");
    s.run("UPDATE platform_defaults SET portal_withholds = 1 WHERE platform = 'Booking'");
    sync("Smoobu", R"([
        {"id":"A","propertyId":10,"arrival":"2024-05-01","departure":"2024-05-04",
         "channel":{"name":"Airbnb"},"price":320,"status":"modified"},
        {"id":"B","propertyId":10,"arrival":"2024-05-05","departure":"2024-05-07",
         "channel":{"name":"Booking.com"},"price":210},
        {"id":"C","propertyId":10,"arrival":"2024-05-08","departure":"2024-05-09",
         "channel":{"name":"vrbo"},"price":110}])");
    EXPECT_EQ(bookings().at(0)["gross"].as_real(), 320);  // the run did update it
    EXPECT_EQ(collected(), (std::vector<std::string>{"manager", "manager", "manager"}));
}

TEST_F(ChannelSync, SameIdUnderTwoProvidersAndFromFilesStaysApart) {
    db.booking(apt, {{"external_source", "CSV"}, {"external_id", "7"}, {"guest", "File"}});
    db.booking(apt, {{"external_source", "Lodgify"}, {"external_id", "7"}, {"guest", "Lod"}});
    const char* answer = R"([{"id":7,"propertyId":"10","arrival":"2024-05-01",
        "departure":"2024-05-02","guestName":"Remote"}])";
    EXPECT_EQ(sync("Smoobu", answer).counts, (SourceCounts{1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(sync("Beds24", answer).counts, (SourceCounts{1, 0, 0, 0, 0, 0, 0}));
    auto rows = s.all("SELECT external_source, guest FROM bookings ORDER BY id");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0]["guest"].text(), "File");
    EXPECT_EQ(rows[1]["guest"].text(), "Lod");
    EXPECT_EQ(rows[2]["external_source"].text(), "Smoobu");
    EXPECT_EQ(rows[3]["external_source"].text(), "Beds24");
}

TEST_F(ChannelSync, OddDatesAreImportedAsTheirFirstTenCharacters) {
    sync("Smoobu", R"([{"id":1,"propertyId":10,"arrival":"1st of May 2024",
        "departure":"05/05/2024"}])");
    Row b = bookings().at(0);
    EXPECT_EQ(b["checkin"].text(), "1st of May");
    EXPECT_EQ(b["checkout"].text(), "2024-05-05");
}

TEST_F(ChannelSync, GlobalSettingsWithoutOwnRow) {
    std::int64_t bare = db.property("Nuda", {}, false);
    db.global("pm", 30);
    db.global("cleaning", 15);
    s.run(
        "INSERT INTO channel_property_mapping (provider, property_id, remote_id) VALUES "
        "('Smoobu', ?, '20')",
        {bare});
    sync("Smoobu", R"([{"id":1,"propertyId":20,"arrival":"2024-05-01","departure":"2024-05-02",
        "source":"Airbnb"}])");
    Row b = bookings().at(0);
    EXPECT_EQ(b["pm_pct"].as_real(), 30);
    EXPECT_EQ(b["clean_cost"].as_real(), 15);
    EXPECT_EQ(b["platform_pct"].as_real(), 14);
}

TEST_F(ChannelSync, NoAssociationWarnsWithoutARequestOrALogEntry) {
    s.run("DELETE FROM channel_property_mapping");
    SourceOutcome r = sync("Smoobu", "[]");
    EXPECT_FALSE(r.completed);
    ASSERT_EQ(r.notices.size(), 1u);
    EXPECT_EQ(r.notices[0], Notice::warning("Associa almeno un immobile Smoobu.", CHANNEL_TITLE));
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(log("Smoobu").empty());
}

TEST_F(ChannelSync, PropertiesAreFetchedFirstWhenNoneIsStoredAndTheirFailureDoesNotStop) {
    s.run("DELETE FROM channel_properties WHERE provider = 'Smoobu'");
    server.answer("/api/apartments", Answer{500, "down"});
    SourceOutcome r = sync("Smoobu", "[]");
    EXPECT_TRUE(r.completed);
    ASSERT_EQ(r.notices.size(), 2u);
    EXPECT_EQ(r.notices[0].kind, Notice::Kind::error);
    EXPECT_EQ(r.notices[1].kind, Notice::Kind::information);
    auto reqs = older(server.requests());
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].path, "/api/apartments");
    EXPECT_EQ(reqs[1].path, "/api/reservations");
}

TEST_F(ChannelSync, FailedRequestIsLoggedAndLeavesLastSyncAlone) {
    test::InstantWaits waits;
    server.answer("/api/reservations", Answer{502, "bad gateway"});
    SourceOutcome r = channel_sync(s, fields("Smoobu"), false, vault);
    EXPECT_FALSE(r.completed);
    EXPECT_FALSE(r.refresh);
    ASSERT_EQ(r.notices.size(), 1u);
    // Asked again three times, then no older request: the service is down.
    EXPECT_EQ(r.notices[0], Notice::error("Sincronizzazione incompleta: letti 0 record (pagina 1: "
                                          "HTTP 502).\nHTTP 502: bad gateway",
                                          CHANNEL_TITLE));
    EXPECT_EQ(waits.waits().size(), 3u);
    EXPECT_EQ(log("Smoobu")[0].level, "ERRORE");
    EXPECT_EQ(s.one("SELECT last_sync FROM channel_integrations WHERE provider = 'Smoobu'")
                  ->get("last_sync")
                  .text(),
              "");
}

TEST_F(ChannelSync, StoreFailureHalfWayKeepsWhatWasWritten) {
    // A trigger refuses the second insert, as a full disk would.
    s.run(
        "CREATE TRIGGER refuse BEFORE INSERT ON bookings WHEN NEW.external_id = '2' "
        "BEGIN SELECT RAISE(ABORT, 'disco pieno'); END");
    SourceOutcome r = sync("Smoobu", R"([
        {"id":1,"propertyId":10,"arrival":"2024-05-01","departure":"2024-05-02"},
        {"id":2,"propertyId":10,"arrival":"2024-05-01","departure":"2024-05-02"}])");
    EXPECT_FALSE(r.completed);
    ASSERT_EQ(r.notices.size(), 1u);
    EXPECT_NE(r.notices[0].text.find("disco pieno"), std::string::npos);
    EXPECT_EQ(bookings().size(), 1u);
    EXPECT_EQ(log("Smoobu")[0].level, "ERRORE");
    EXPECT_EQ(s.one("SELECT last_sync FROM channel_integrations WHERE provider = 'Smoobu'")
                  ->get("last_sync")
                  .text(),
              "");
}

TEST_F(ChannelSync, StartUpRunIsQuietAndCoversTickedProvidersWithAKey) {
    ChannelFields smoobu = fields("Smoobu");
    smoobu.auto_sync = true;
    channel_save_config(s, smoobu, true, vault);
    ChannelFields beds = fields("Beds24", "");  // ticked but no key
    beds.auto_sync = true;
    channel_save_config(s, beds, true, vault);
    ChannelFields guesty = fields("Guesty");  // key but not ticked
    channel_save_config(s, guesty, true, vault);
    EXPECT_EQ(channel_auto_sync_providers(s), std::vector<std::string>{"Smoobu"});

    server.answer("/api/reservations",
                  Answer{200, R"([{"id":1,"propertyId":10,"arrival":"2024-05-01",)"
                              R"("departure":"2024-05-02"}])"});
    EXPECT_TRUE(channel_auto_sync(s, vault));
    EXPECT_EQ(bookings().size(), 1u);
    EXPECT_EQ(log("Smoobu")[0].level, "OK");

    // Quietly, a missing association goes to the log.
    s.run("DELETE FROM channel_property_mapping WHERE provider = 'Smoobu'");
    EXPECT_FALSE(channel_auto_sync(s, vault));
    EXPECT_EQ(log("Smoobu")[0], (SourceLogEntry{log("Smoobu")[0].created_at, "ATTENZIONE",
                                                "Associa almeno un immobile Smoobu."}));
    SourceOutcome quiet = channel_sync(s, fields("Smoobu"), true, vault);
    EXPECT_TRUE(quiet.notices.empty());
}

TEST_F(ChannelSync, StorePhaseRunsApartFromTheNetworkPhase) {
    std::atomic<bool> cancel{false};
    server.answer("/api/reservations",
                  Answer{200, R"({"data":{"items":[{"id":"x","propertyId":10,)"
                              R"("arrival":"2024-05-01","departure":"2024-05-02"}]}})"});
    std::vector<std::string> steps;
    ChannelBookingPage page = channel_request_bookings(
        connection("Smoobu"), cancel, [&](const std::string& st) { steps.push_back(st); });
    EXPECT_EQ(page.records.size(), 1u);
    EXPECT_EQ(page.path, "/reservations");
    EXPECT_EQ(page.received_at.size(), 26u);
    // The documented list's page first (another shape here), then the older request.
    EXPECT_EQ(steps, (std::vector<std::string>{"Smoobu: richiesta /reservations, pagina 1",
                                               "Smoobu: richiesta /reservations"}));
    EXPECT_EQ(channel_store_bookings(s, "Smoobu", page), (SourceCounts{1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(bookings().at(0)["last_synced_at"].text(), page.received_at);
}

}  // namespace
}  // namespace rr
