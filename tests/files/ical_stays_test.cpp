// Calendars beside the exports: the stay a feed and a spreadsheet both
// hold is one booking, the feeds' guest prefixes, and a calendar that comes
// back empty.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "base/clock.h"
#include "base/dates.h"
#include "channels/channel_fixture.h"
#include "files/file_import.h"
#include "files/ical.h"
#include "files/ical_import.h"

namespace rr {
namespace {

namespace fs = std::filesystem;

std::string compact(int y, int m, int d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
    return buf;
}

// Shaped as Airbnb's feed since December 2019: SUMMARY "Reserved" and a
// DESCRIPTION with the reservation's address, whose last part is the
// confirmation code, and the phone's last digits (announced to hosts:
// uplisting.io/blog/how-the-airbnb-icalendar-ical-changes-will-affect-you-
// and-how-to-avoid-disruption, myallocator.cloudbeds.com/hc/en-us/articles/
// 360038298514). Lines folded at 75 octets as RFC 5545 writes them.
std::string airbnb_event(const std::string& uid, const std::string& from, const std::string& to,
                         const std::string& code) {
    return "BEGIN:VEVENT\r\nDTSTAMP:20260301T090000Z\r\nDTSTART;VALUE=DATE:" + from +
           "\r\nDTEND;VALUE=DATE:" + to + "\r\nSUMMARY:Reserved\r\nUID:" + uid +
           "\r\nDESCRIPTION:Reservation URL: https://www.airbnb.com/hosting/reservations/deta\r\n"
           " ils/" +
           code + "\\nPhone Number (Last 4 Digits): 1234\r\nEND:VEVENT\r\n";
}
std::string blocked(const std::string& uid, const std::string& from, const std::string& to) {
    return "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:" + from + "\r\nDTEND;VALUE=DATE:" + to +
           "\r\nSUMMARY:Airbnb (Not available)\r\nUID:" + uid + "\r\nEND:VEVENT\r\n";
}
std::string calendar(const std::string& events) {
    return "BEGIN:VCALENDAR\r\nPRODID:-//Airbnb Inc//Hosting Calendar 0.8.8//EN\r\nCALSCALE:"
           "GREGORIAN\r\nVERSION:2.0\r\n" +
           events + "END:VCALENDAR\r\n";
}

class IcalStays : public test::ChannelTest {
  protected:
    test::TempDir files;
    std::int64_t mare = 0, monti = 0;
    void SetUp() override {
        rr::set_clock_local(2026, 3, 1);
        mare = db.property("Mare", {{"airbnb_platform", 3}});
        monti = db.property("Monti");
    }
    void TearDown() override { rr::reset_clock(); }
    fs::path write(const std::string& name, const std::string& bytes) {
        fs::path p = files / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    // source|id|checkin|checkout|gross|guest of every booking.
    std::vector<std::string> all() {
        std::vector<std::string> out;
        for (const Row& r : s.all("SELECT external_source, external_id, checkin, checkout, gross, "
                                  "guest FROM bookings ORDER BY checkin, external_source"))
            out.push_back(r["external_source"].text() + "|" + r["external_id"].text() + "|" +
                          r["checkin"].text() + "|" + r["checkout"].text() + "|" +
                          std::to_string(r["gross"].as_real()) + "|" + r["guest"].text());
        return out;
    }
};

TEST(IcalStayCode, TheConfirmationCodeInTheFeedsText) {
    struct Case {
        const char* text;
        const char* code;
    } cases[] = {
        {"Reservation URL: https://www.airbnb.com/hosting/reservations/details/HMABCD1234\n"
         "Phone Number (Last 4 Digits): 1234",
         "HMABCD1234"},
        {"https://www.airbnb.it/hosting/reservations/details/HM3Z9K2QXY?x=1", "HM3Z9K2QXY"},
        {"HMABCD1234", "HMABCD1234"},
        {"Reserved", ""},
        {"HMABC", ""},        // too short
        {"HMABCD12345", ""},  // too long
        {"XHMABCD1234", ""},  // inside a word
        {"hmabcd1234", ""},   // codes are capitals
        {"HMabcd1234 HMQQQQ0000", "HMQQQQ0000"},
        {"1418fb94e984-3f2da1a5d3e0d6b1f8e0c6c7e1f2a3b4@airbnb.com", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ical_stay_code(c.text), c.code) << c.text;
}

TEST(IcalGuestPrefixes, TheFeedsWordsBeforeTheNameAreDropped) {
    struct Case {
        const char* summary;
        const char* guest;
    } cases[] = {
        {"Reserved - Mario", "Mario"},  // VRBO
        {"Reserved: Anna Bianchi", "Anna Bianchi"},
        {"RESERVED - Luca", "Luca"},
        {"Not available - Rossi", "Rossi"},
        {"Reserved - ", "Prenotazione iCal"},
        {"Reserved", "Prenotazione iCal"},
        {"Reserved for Rossi", "Reserved for Rossi"},
        {"Not available", "Blocco iCal"},
    };
    for (const Case& c : cases) EXPECT_EQ(ical_guest(c.summary), c.guest) << c.summary;
}

// The same Airbnb stay in the feed and in the reservations export is one
// booking with the export's money, whichever is read first; the feed then
// neither removes it nor adds it again.
TEST_F(IcalStays, OneStayFromTheFeedAndTheExportInBothOrders) {
    const std::string feed = calendar(
        airbnb_event("a1@airbnb.com", compact(2026, 4, 10), compact(2026, 4, 14), "HMZZZZ1234") +
        blocked("b1@airbnb.com", compact(2026, 5, 1), compact(2026, 5, 3)));
    const std::string without =
        calendar(blocked("b1@airbnb.com", compact(2026, 5, 1), compact(2026, 5, 3)));
    const std::string exported =
        "Confirmation code,Status,Guest name,# of adults,Start date,End date,# of nights,"
        "Listing,Earnings\n"
        "HMZZZZ1234,Confirmed,Giulia Bianchi,2,4/10/2026,4/14/2026,4,Mare,\"1,250.00\"\n";
    const std::vector<std::string> want = {
        "CSV|HMZZZZ1234|2026-04-10|2026-04-14|1250.000000|Giulia Bianchi",
        "iCal|b1@airbnb.com|2026-05-01|2026-05-03|0.000000|Blocco iCal"};
    for (bool feed_first : {true, false}) {
        SCOPED_TRACE(feed_first ? "feed first" : "export first");
        s.run("DELETE FROM bookings");
        server.answer("/mare.ics", {200, feed});
        const IcalFeed f{0, mare, "Mare", server.base() + "/mare.ics", "Airbnb", ""};
        if (feed_first) {
            ASSERT_TRUE(ical_feed_read(s, f).ok);
            ASSERT_EQ(all().size(), 2u);
        }
        FileImportResult r = channel_import_csv(s, write("airbnb.csv", exported));
        ASSERT_TRUE(r.ok) << r.notice.text;
        EXPECT_EQ(r.count, 1);
        if (!feed_first) {
            FileImportResult fr = ical_feed_read(s, f);
            ASSERT_TRUE(fr.ok);
            EXPECT_EQ(fr.notice.text, "Eventi importati: 1\nRighe saltate: 1 (già importate: 1)");
        }
        EXPECT_EQ(all(), want);
        auto row = s.one("SELECT * FROM bookings WHERE external_id = 'HMZZZZ1234'");
        ASSERT_TRUE(row);
        EXPECT_EQ(row->get("platform").text(), "Airbnb");
        EXPECT_EQ(row->get("guests").as_int(), 2);
        EXPECT_EQ(row->get("platform_pct").as_real(), 3);
        EXPECT_EQ(row->get("notes").text(), "Importata da CSV");

        // Read again, and with the event gone from the feed: the stay stays.
        ASSERT_TRUE(ical_feed_read(s, f).ok);
        EXPECT_EQ(all(), want);
        server.answer("/mare.ics", {200, without});
        ASSERT_TRUE(ical_feed_read(s, f).ok);
        EXPECT_EQ(all(), want);
        // And the export again adds nothing.
        EXPECT_EQ(channel_import_csv(s, write("airbnb.csv", exported)).count, 0);
        EXPECT_EQ(all(), want);
    }

    // The code belongs to the apartment: another apartment's event of the
    // same code is its own.
    s.run("DELETE FROM bookings");
    ASSERT_TRUE(channel_import_csv(s, write("airbnb.csv", exported)).ok);
    FileImportResult r = channel_import_ical(s, write("monti.ics", feed), "Monti");
    EXPECT_EQ(r.count, 2);
}

// A calendar that answers with no event where the last read had stays to
// come (an account disconnected, a listing unpublished) removes nothing,
// says so, logs a warning and does not count as read.
TEST_F(IcalStays, AnEmptyCalendarIsNoNews) {
    const std::string full = calendar(
        airbnb_event("a1@airbnb.com", compact(2026, 4, 10), compact(2026, 4, 14), "HMZZZZ1234") +
        blocked("b1@airbnb.com", compact(2026, 5, 1), compact(2026, 5, 3)));
    const std::string empty = calendar("");
    server.answer("/mare.ics", {200, full});
    ical_feed_add(s, "Mare", server.base() + "/mare.ics", "Airbnb");
    IcalSyncOutcome o = ical_sync_feeds(s);
    ASSERT_TRUE(o.ok);
    const std::string read_at = ical_feeds(s).at(0).last_read;
    ASSERT_FALSE(read_at.empty());

    rr::advance_clock(std::chrono::hours(1));
    server.answer("/mare.ics", {200, empty});
    o = ical_sync_feeds(s);
    EXPECT_FALSE(o.ok);
    ASSERT_EQ(o.failed.size(), 1u);
    EXPECT_EQ(o.failed[0], "Calendario Airbnb (Mare):\n" + std::string(ICAL_EMPTY));
    EXPECT_EQ(s.one("SELECT count(*) FROM bookings")->at(0).as_int(), 2);
    EXPECT_EQ(ical_feeds(s).at(0).last_read, read_at);
    bool warned = false;
    for (const auto& e : log("iCal"))
        warned =
            warned || (e.level == "ATTENZIONE" && e.message.find(ICAL_EMPTY) != std::string::npos);
    EXPECT_TRUE(warned);

    // A file too; once its stays are all past, an empty version is the truth.
    const fs::path cal =
        write("cal.ics", calendar(blocked("m1", compact(2026, 4, 10), compact(2026, 4, 14)) +
                                  blocked("m2", compact(2026, 5, 1), compact(2026, 5, 3))));
    ASSERT_TRUE(channel_import_ical(s, cal, "Monti").ok);
    FileImportResult r = channel_import_ical(s, write("cal.ics", empty), "Monti");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.notice, Notice::warning(ICAL_EMPTY, "iCal"));
    EXPECT_EQ(s.one("SELECT count(*) FROM bookings WHERE property_id = ?", {monti})->at(0).as_int(),
              2);
    rr::set_clock_local(2026, 6, 1);
    r = channel_import_ical(s, write("cal.ics", empty), "Monti");
    EXPECT_TRUE(r.ok) << r.notice.text;
    EXPECT_EQ(r.notice, Notice::info("Eventi importati: 0", "iCal"));
    EXPECT_EQ(s.one("SELECT count(*) FROM bookings WHERE property_id = ?", {monti})->at(0).as_int(),
              2);
}

}  // namespace
}  // namespace rr
