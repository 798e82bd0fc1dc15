// A stay that a calendar feed and a synchronised service both hold is one
// booking, whichever is read first: the service's booking, with its money,
// in the row of the event, which the feed then neither adds nor removes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "channels/bookings.h"
#include "channels/channel_fixture.h"
#include "files/ical_import.h"
#include "lodgify/sync.h"
#include "sources/service_fakes.h"
#include "sources/stay_codes.h"

namespace rr {
namespace {

// Airbnb's feed since December 2019: "Reserved", and the reservation's
// address ending with the confirmation code in DESCRIPTION (as in the
// calendar tests); a blocked night beside it.
std::string feed(bool with_stay) {
    std::string events =
        "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20260801\r\nDTEND;VALUE=DATE:20260803\r\n"
        "SUMMARY:Airbnb (Not available)\r\nUID:b1@airbnb.com\r\nEND:VEVENT\r\n";
    if (with_stay)
        events +=
            "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20260710\r\nDTEND;VALUE=DATE:20260714\r\n"
            "SUMMARY:Reserved\r\nUID:a1@airbnb.com\r\nDESCRIPTION:Reservation URL: "
            "https://www.airbnb.com/hosting/reservations/deta\r\n ils/HMZZZZ1234\\nPhone Number "
            "(Last 4 Digits): 1234\r\nEND:VEVENT\r\n";
    return "BEGIN:VCALENDAR\r\nPRODID:-//Airbnb Inc//Hosting Calendar "
           "0.8.8//EN\r\nVERSION:2.0\r\n" +
           events + "END:VCALENDAR\r\n";
}

struct Service {
    const char* provider;
    std::function<std::unique_ptr<test::ServiceFake>()> make;
    std::string base_suffix;  // after the fake's host
    std::string remote;       // the remote property of the apartment
};

std::vector<Service> services() {
    return {
        {"Smoobu", [] { return std::make_unique<test::SmoobuFake>(); }, "/api", "7"},
        {"Beds24", [] { return std::make_unique<test::Beds24Fake>(); }, "/v2", "5"},
        {"Hostaway", [] { return std::make_unique<test::HostawayFake>(); }, "/v1", "40160"},
        {"Guesty", [] { return std::make_unique<test::GuestyFake>(); }, "/v1", "L1"},
        {"Octorate", [] { return std::make_unique<test::OctorateFake>(); }, "/connect/rest/v1",
         "366879"},
        {"Lodgify", [] { return std::make_unique<test::LodgifyFake>(); }, "", "1001"},
    };
}

class FeedSyncStays : public test::ChannelTest {
  protected:
    std::int64_t apt = 0;

    void associate(const Service& c) {
        apt = db.property("Mare", {{"airbnb_platform", 3}});
        if (std::string(c.provider) == "Lodgify") {
            s.run("INSERT INTO lodgify_properties (lodgify_id, name) VALUES (?, 'Mare')",
                  {c.remote});
            s.run("INSERT INTO lodgify_property_mapping VALUES (?, ?, 'Mare')", {apt, c.remote});
            return;
        }
        s.run("INSERT INTO channel_properties (provider, remote_id, name) VALUES (?, ?, 'x')",
              {c.provider, c.remote});
        s.run(
            "INSERT INTO channel_property_mapping (provider, property_id, remote_id, "
            "remote_name) VALUES (?, ?, ?, 'x')",
            {c.provider, apt, c.remote});
    }
    void sync(const Service& c, test::ServiceFake& fake) {
        if (std::string(c.provider) == "Lodgify") {
            LodgifyFields f;
            f.key = static_cast<test::LodgifyFake&>(fake).key;
            f.base = fake.base();
            SourceOutcome o = lodgify_sync(s, f, true, vault);
            ASSERT_TRUE(o.completed) << o.problem;
            return;
        }
        ChannelFields f;
        f.provider = c.provider;
        f.key = std::string(c.provider) == "Smoobu" ? "smoobu-key" : "pasted-token";
        f.base = fake.host() + c.base_suffix;
        ASSERT_TRUE(channel_sync(s, f, true, vault).completed);
    }
    FileImportResult read_feed() {
        return ical_feed_read(s,
                              IcalFeed{0, apt, "Mare", server.base() + "/mare.ics", "Airbnb", ""});
    }
    // source|id|checkin|checkout|gross|stay_code|feed of every booking.
    std::vector<std::string> all() {
        std::vector<std::string> out;
        for (const Row& r : s.all("SELECT external_source, external_id, checkin, checkout, gross, "
                                  "stay_code, ical_feed IS NOT NULL AS fed FROM bookings "
                                  "ORDER BY checkin"))
            out.push_back(r["external_source"].text() + "|" + r["external_id"].text() + "|" +
                          r["checkin"].text() + "|" + r["checkout"].text() + "|" +
                          std::to_string(r["gross"].as_real()) + "|" + r["stay_code"].text() + "|" +
                          std::to_string(r["fed"].as_int()));
        return out;
    }
};

TEST_F(FeedSyncStays, OneBookingWithTheServicesMoneyInBothOrders) {
    for (const Service& c : services()) {
        for (bool feed_first : {true, false}) {
            SCOPED_TRACE(std::string(c.provider) + (feed_first ? ", feed first" : ", sync first"));
            s.run("DELETE FROM bookings");
            s.run("DELETE FROM properties");
            s.run("DELETE FROM channel_property_mapping");
            s.run("DELETE FROM channel_properties");
            s.run("DELETE FROM lodgify_property_mapping");
            s.run("DELETE FROM lodgify_properties");
            associate(c);
            auto fake = c.make();
            test::Stay stay;
            stay.id = "77";
            stay.property = c.remote;
            stay.checkin = "2026-07-10";
            stay.checkout = "2026-07-14";
            stay.first = "Giulia";
            stay.last = "Bianchi";
            stay.total = 1250;
            stay.code = "HMZZZZ1234";
            fake->set_properties({{c.remote, "Mare"}});
            fake->set_stays({stay});
            server.answer("/mare.ics", {200, feed(true)});

            std::int64_t event_row = 0;
            if (feed_first) {
                ASSERT_TRUE(read_feed().ok);
                ASSERT_EQ(all().size(), 2u);
                event_row = s.one("SELECT id FROM bookings WHERE external_id = 'a1@airbnb.com'")
                                ->at(0)
                                .as_int();
            }
            sync(c, *fake);
            if (!feed_first) {
                FileImportResult r = read_feed();
                ASSERT_TRUE(r.ok) << r.notice.text;
                EXPECT_EQ(r.notice.text,
                          "Eventi importati: 1\nRighe saltate: 1 (già importate: 1)");
            }
            const std::vector<std::string> want = {
                std::string(c.provider) + "|77|2026-07-10|2026-07-14|1250.000000|HMZZZZ1234|0",
                "iCal|b1@airbnb.com|2026-08-01|2026-08-03|0.000000||1"};
            EXPECT_EQ(all(), want);
            auto row = s.one("SELECT * FROM bookings WHERE external_id = '77'");
            ASSERT_TRUE(row);
            EXPECT_EQ(row->get("platform").text(), "Airbnb");
            // Octorate's record names no guest (docs/booking-services.md).
            EXPECT_EQ(row->get("guest").text(),
                      std::string(c.provider) == "Octorate" ? "" : "Giulia Bianchi");
            // As each source's own insert sets it: Lodgify leaves it to the
            // apartment's settings.
            if (std::string(c.provider) == "Lodgify") {
                EXPECT_TRUE(row->get("platform_pct").is_null());
            } else {
                EXPECT_DOUBLE_EQ(row->get("platform_pct").as_real(), 3);
            }
            if (feed_first) {
                EXPECT_EQ(row->get("id").as_int(), event_row);
            }

            // The feed again, then without the event, then the service
            // again: still the one booking.
            ASSERT_TRUE(read_feed().ok);
            EXPECT_EQ(all(), want);
            server.answer("/mare.ics", {200, feed(false)});
            ASSERT_TRUE(read_feed().ok);
            EXPECT_EQ(all(), want);
            sync(c, *fake);
            EXPECT_EQ(all(), want);
        }
    }
}

// A booking synchronised before its code was kept, and the feed's event of
// the same stay beside it: the next synchronisation keeps the one booking,
// with the guests entered on the event; an event edited by hand stays.
TEST_F(FeedSyncStays, ACopyLetInBeforeGoesWithItsGuestsMoved) {
    for (const Service& c : services()) {
        // 0: neither edited; 1: the event edited by hand; 2: the
        // synchronised booking edited by hand, which still learns the code.
        for (int mode : {0, 1, 2}) {
            const bool edited = mode == 1;
            SCOPED_TRACE(std::string(c.provider) + " " + std::to_string(mode));
            s.run("DELETE FROM guests");
            s.run("DELETE FROM bookings");
            s.run("DELETE FROM properties");
            s.run("DELETE FROM channel_property_mapping");
            s.run("DELETE FROM channel_properties");
            s.run("DELETE FROM lodgify_property_mapping");
            s.run("DELETE FROM lodgify_properties");
            associate(c);
            auto fake = c.make();
            test::Stay stay;
            stay.id = "77";
            stay.property = c.remote;
            stay.checkin = "2026-07-10";
            stay.checkout = "2026-07-14";
            stay.first = "Giulia";
            stay.total = 1250;
            stay.code = "HMZZZZ1234";
            fake->set_properties({{c.remote, "Mare"}});
            fake->set_stays({stay});
            server.answer("/mare.ics", {200, feed(true)});
            sync(c, *fake);
            s.run("UPDATE bookings SET stay_code = NULL");
            ASSERT_TRUE(read_feed().ok);
            auto event = s.one("SELECT id FROM bookings WHERE external_id = 'a1@airbnb.com'");
            ASSERT_TRUE(event);
            const std::int64_t event_id = event->at(0).as_int();
            s.run("INSERT INTO guests (booking_id, position, role) VALUES (?, 1, 1)", {event_id});
            if (edited) s.run("UPDATE bookings SET manual_override = 1 WHERE id = ?", {event_id});
            if (mode == 2)
                s.run("UPDATE bookings SET manual_override = 1 WHERE external_id = '77'");

            sync(c, *fake);
            const std::int64_t kept =
                s.one("SELECT id FROM bookings WHERE external_id = '77'")->at(0).as_int();
            const std::int64_t count = s.one("SELECT count(*) FROM bookings")->at(0).as_int();
            if (edited) {
                EXPECT_EQ(count, 3);
                EXPECT_EQ(s.one("SELECT booking_id FROM guests")->at(0).as_int(), event_id);
                continue;
            }
            EXPECT_EQ(count, 2);  // the stay and the blocked night
            EXPECT_EQ(s.one("SELECT booking_id FROM guests")->at(0).as_int(), kept);
            ASSERT_TRUE(read_feed().ok);
            EXPECT_EQ(s.one("SELECT count(*) FROM bookings")->at(0).as_int(), 2);
        }
    }
}

// Lodgify links a stay entered by hand: with the feed's event of it read
// before, the event goes into the hand-entered booking, which keeps the
// code, and the feed leaves it alone.
TEST_F(FeedSyncStays, LodgifyLinksTheHandEnteredStayAndTheFeedKnowsIt) {
    const Service c = services().back();
    ASSERT_EQ(std::string(c.provider), "Lodgify");
    associate(c);
    auto fake = c.make();
    test::Stay stay;
    stay.id = "77";
    stay.property = c.remote;
    stay.checkin = "2026-07-10";
    stay.checkout = "2026-07-14";
    stay.first = "Giulia";
    stay.last = "Bianchi";
    stay.total = 1250;
    stay.code = "HMZZZZ1234";
    fake->set_properties({{c.remote, "Mare"}});
    fake->set_stays({stay});
    s.run(
        "INSERT INTO bookings (property_id, platform, guest, checkin, checkout, gross, notes) "
        "VALUES (?, 'Airbnb', 'Giulia Bianchi', '2026-07-10', '2026-07-14', 1250, 'a mano')",
        {apt});
    const std::int64_t by_hand = s.one("SELECT max(id) FROM bookings")->at(0).as_int();
    server.answer("/mare.ics", {200, feed(true)});
    ASSERT_TRUE(read_feed().ok);
    ASSERT_EQ(s.one("SELECT count(*) FROM bookings")->at(0).as_int(), 3);
    sync(c, *fake);
    auto row = s.one("SELECT * FROM bookings WHERE external_id = '77'");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->get("id").as_int(), by_hand);
    EXPECT_EQ(row->get("stay_code").text(), "HMZZZZ1234");
    EXPECT_EQ(s.one("SELECT count(*) FROM bookings")->at(0).as_int(), 2);
    ASSERT_TRUE(read_feed().ok);
    EXPECT_EQ(s.one("SELECT count(*) FROM bookings")->at(0).as_int(), 2);
}

// The code belongs to the apartment: another apartment's event of that
// code stays that apartment's, and a stay without a code joins nothing.
TEST_F(FeedSyncStays, OnlyTheSameCodeInTheSameApartmentJoins) {
    const Service c = services()[0];
    associate(c);
    const std::int64_t monti = db.property("Monti");
    auto fake = c.make();
    test::Stay coded;
    coded.id = "1";
    coded.property = c.remote;
    coded.checkin = "2026-07-10";
    coded.checkout = "2026-07-14";
    coded.first = "Anna";
    coded.total = 900;
    coded.code = "HMZZZZ1234";
    fake->set_properties({{c.remote, "Mare"}});
    fake->set_stays({coded});
    server.answer("/mare.ics", {200, feed(true)});
    ASSERT_TRUE(
        ical_feed_read(s, IcalFeed{0, monti, "Monti", server.base() + "/mare.ics", "Airbnb", ""})
            .ok);
    sync(c, *fake);
    EXPECT_EQ(s.one("SELECT count(*) FROM bookings")->at(0).as_int(), 3);
    EXPECT_EQ(s.one("SELECT count(*) FROM bookings WHERE property_id = ? AND external_source = "
                    "'iCal'",
                    {monti})
                  ->at(0)
                  .as_int(),
              2);
}

// Where each service's record carries the platform's code.
TEST(ChannelStayCode, EachProvidersDocumentedField) {
    struct Case {
        const char* provider;
        const char* record;
        const char* code;
    };
    const Case cases[] = {
        {"Smoobu", R"({"id":5,"reference-id":"HMABCD1234"})", "HMABCD1234"},
        {"Hostaway", R"({"id":13,"channelReservationId":"HMABCD1234"})", "HMABCD1234"},
        {"Guesty", R"({"_id":"a","confirmationCode":"HMABCD1234","guestyConfirmationCode":"GY-1"})",
         "HMABCD1234"},
        {"Beds24", R"({"id":87719411,"apiReference":"HMS2T3DHXA"})", "HMS2T3DHXA"},
        {"Octorate", R"({"id":3,"refer":"4455667788"})", "4455667788"},
        {"Beds24", R"({"id":1,"apiReference":"  "})", ""},
        {"Smoobu", R"({"id":1})", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(channel_normalize_booking(json_parse(c.record), c.provider).stay_code, c.code)
            << c.record;
}

}  // namespace
}  // namespace rr
