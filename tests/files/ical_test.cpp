#include "files/ical.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/dates.h"
#include "channels/channel_fixture.h"
#include "files/ical_import.h"
#include "model/booking_records.h"
#include "model/snapshot.h"
#include "model/totals.h"

namespace rr {
namespace {

namespace fs = std::filesystem;

const Date TODAY{2026, 12, 21};

// Shapes of real feeds, cut down to what shows each fault.
const char* const BOOKING_COM =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//admin.booking.com//EN\r\nCALSCALE:GREGORIAN\r\n"
    "BEGIN:VEVENT\r\nDTSTAMP:20261221T080000Z\r\nDTSTART;VALUE=DATE:20261221\r\n"
    "DTEND;VALUE=DATE:20280621\r\nUID:1f7a3c90b4e1d2a8@booking.com\r\n"
    "SUMMARY:CLOSED - Not available\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nDTSTAMP:20261221T080000Z\r\nDTSTART;VALUE=DATE:20270105\r\n"
    "DTEND;VALUE=DATE:20270108\r\nUID:77c01e2f@booking.com\r\n"
    "SUMMARY:CLOSED - Not available\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

const char* const AIRBNB =
    "BEGIN:VCALENDAR\r\nPRODID;X-RICAL-TZSOURCE=TZINFO:-//Airbnb Inc//Hosting Calendar "
    "0.8.8//EN\r\nCALSCALE:GREGORIAN\r\nVERSION:2.0\r\n"
    "BEGIN:VEVENT\r\nDTEND;VALUE=DATE:20270110\r\nDTSTART;VALUE=DATE:20270107\r\n"
    "UID:1418fb94e984-8b8e7cdbcb8fb0a0a1d58cd3b5c69b8e@airbnb.com\r\n"
    "DESCRIPTION:Reservation URL: https://www.airbnb.com/hosting/reservations/details/HMABCD\\n"
    "Phone Number (Last 4 Digits): 1234\r\nSUMMARY:Reserved\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nDTEND;VALUE=DATE:20270301\r\nDTSTART;VALUE=DATE:20270220\r\n"
    "UID:1418fb94e984-b3e1b0c2a1@airbnb.com\r\nSUMMARY:Airbnb (Not available)\r\nEND:VEVENT\r\n"
    "END:VCALENDAR\r\n";

const char* const OUTLOOK =
    "BEGIN:VCALENDAR\r\nMETHOD:PUBLISH\r\nPRODID:Microsoft Exchange Server 2010\r\n"
    "VERSION:2.0\r\nBEGIN:VTIMEZONE\r\nTZID:(GMT+10:00) Canberra, Melbourne, Sydney\r\n"
    "BEGIN:STANDARD\r\nDTSTART:16010101T030000\r\nTZOFFSETFROM:+1100\r\nTZOFFSETTO:+1000\r\n"
    "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=1SU;BYMONTH=4\r\nEND:STANDARD\r\n"
    "BEGIN:DAYLIGHT\r\nDTSTART:16010101T020000\r\nTZOFFSETFROM:+1000\r\nTZOFFSETTO:+1100\r\n"
    "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=1SU;BYMONTH=10\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n"
    "BEGIN:VEVENT\r\nUID:040000008200E00074C5B7101A82E008\r\nSUMMARY:Famiglia Brown\r\n"
    "DTSTART;TZID=\"(GMT+10:00) Canberra, Melbourne, Sydney\":20200105T080000\r\n"
    "DTEND;TZID=\"(GMT+10:00) Canberra, Melbourne, Sydney\":20200108T150000\r\n"
    "END:VEVENT\r\nEND:VCALENDAR\r\n";

const char* const WEEKLY =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"
    "BEGIN:VEVENT\r\nUID:weekly@google.com\r\nSUMMARY:Blocked\r\n"
    "DTSTART;VALUE=DATE:20270104\r\nDTEND;VALUE=DATE:20270106\r\n"
    "RRULE:FREQ=WEEKLY;COUNT=4\r\nEXDATE;VALUE=DATE:20270111\r\nEND:VEVENT\r\n"
    // One occurrence moved on its own, after its rule: it replaces the one
    // the rule gave.
    "BEGIN:VEVENT\r\nUID:weekly@google.com\r\nRECURRENCE-ID;VALUE=DATE:20270118\r\n"
    "DTSTART;VALUE=DATE:20270119\r\nDTEND;VALUE=DATE:20270122\r\nSUMMARY:Spostato\r\n"
    "END:VEVENT\r\nEND:VCALENDAR\r\n";

TEST(IcalReader, PlatformFeedsTimeZonesDurationsAndText) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<IcalEvent> events;
    } cases[] = {
        {"Booking.com blocks",
         BOOKING_COM,
         {{"1f7a3c90b4e1d2a8@booking.com", "2026-12-21", "2028-06-21", "Blocco iCal"},
          {"77c01e2f@booking.com", "2027-01-05", "2027-01-08", "Blocco iCal"}}},
        {"Airbnb",
         AIRBNB,
         {{"1418fb94e984-8b8e7cdbcb8fb0a0a1d58cd3b5c69b8e@airbnb.com", "2027-01-07", "2027-01-10",
           "Prenotazione iCal"},
          {"1418fb94e984-b3e1b0c2a1@airbnb.com", "2027-02-20", "2027-03-01", "Blocco iCal"}}},
        // 08:00 in Sydney's summer is 22:00 of the day before in Rome; the
        // text after the first ":" is inside the quoted parameter.
        {"Outlook, quoted TZID",
         OUTLOOK,
         {{"040000008200E00074C5B7101A82E008", "2020-01-04", "2020-01-08", "Famiglia Brown"}}},
        {"DURATION, UTC and a zone by name",
         "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:d1\r\nDTSTART;VALUE=DATE:20270301\r\n"
         "DURATION:P1W\r\nEND:VEVENT\r\n"
         "BEGIN:VEVENT\r\nUID:d2\r\nDTSTART:20270310T230500Z\r\nDURATION:PT2H\r\nEND:VEVENT\r\n"
         "BEGIN:VEVENT\r\nUID:d3\r\nDTSTART;TZID=Europe/Rome:20270401T150000\r\n"
         "DTEND;TZID=Europe/Rome:20270403T100000\r\nEND:VEVENT\r\n"
         // Neither DTEND nor DURATION: a day event lasts its day.
         "BEGIN:VEVENT\r\nUID:d4\r\nDTSTART;VALUE=DATE:20270501\r\nEND:VEVENT\r\n"
         "END:VCALENDAR\r\n",
         {{"d1", "2027-03-01", "2027-03-08", "Prenotazione iCal"},
          {"d2", "2027-03-11", "2027-03-11", "Prenotazione iCal"},
          {"d3", "2027-04-01", "2027-04-03", "Prenotazione iCal"},
          {"d4", "2027-05-01", "2027-05-02", "Prenotazione iCal"}}},
        {"folded and escaped",
         "BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:lungo-\n identificativo\nSUMMARY:Rossi\\, Mario\\; "
         "ca\n\tsa al mare\\nsecondo \\\\ rigo\nDTSTART;VALUE=DATE:20270601\nDTEND;VALUE=DATE:"
         "\n 20270603\nEND:VEVENT\nEND:VCALENDAR\n",
         {{"lungo-identificativo", "2027-06-01", "2027-06-03",
           "Rossi, Mario; casa al mare\nsecondo \\ rigo"}}},
        {"cancelled and unreadable",
         "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:c1\r\nSTATUS:CANCELLED\r\n"
         "DTSTART;VALUE=DATE:20270601\r\nDTEND;VALUE=DATE:20270603\r\nEND:VEVENT\r\n"
         "BEGIN:VEVENT\r\nUID:c2\r\nDTSTART:domani\r\nSUMMARY:Unavailable\r\nEND:VEVENT\r\n"
         "END:VCALENDAR\r\n",
         {{"c2", "", "", "Blocco iCal"}}},
        {"a weekly block, one week excluded and one moved",
         WEEKLY,
         {{"weekly@google.com@20270104", "2027-01-04", "2027-01-06", "Blocco iCal"},
          {"weekly@google.com@20270118", "2027-01-18", "2027-01-20", "Blocco iCal"},
          {"weekly@google.com@20270125", "2027-01-25", "2027-01-27", "Blocco iCal"},
          {"weekly@google.com@20270118", "2027-01-19", "2027-01-22", "Spostato", true}}},
    };
    for (const Case& c : cases) {
        std::vector<IcalEvent> got = ical_read(c.text, TODAY);
        ASSERT_EQ(got.size(), c.events.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].uid, c.events[i].uid) << c.name << " " << i;
            EXPECT_EQ(got[i].checkin, c.events[i].checkin) << c.name << " " << i;
            EXPECT_EQ(got[i].checkout, c.events[i].checkout) << c.name << " " << i;
            EXPECT_EQ(got[i].guest, c.events[i].guest) << c.name << " " << i;
            EXPECT_EQ(got[i].replaces, c.events[i].replaces) << c.name << " " << i;
        }
    }
}

TEST(IcalReader, RecurrenceIsExpandedTenYearsBackAndTwoAhead) {
    // Every day since 2000, with no end, a one-night block.
    auto got = ical_read(
        "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:daily\r\nDTSTART;VALUE=DATE:20000101\r\n"
        "DTEND;VALUE=DATE:20000102\r\nRRULE:FREQ=DAILY\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
        TODAY);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front().uid, "daily@20161221");
    EXPECT_EQ(got.front().checkin, "2016-12-21");
    EXPECT_EQ(got.back().uid, "daily@20281221");
    EXPECT_EQ(got.back().checkout, "2028-12-22");
    EXPECT_EQ(got.size(), static_cast<std::size_t>(add_days(Date{2028, 12, 21}, 1).serial() -
                                                   Date{2016, 12, 21}.serial()));

    // A rule by the minute stops after its steps, counted as a cut field;
    // the same day is one occurrence.
    std::vector<IcalEvent> events;
    IcalReader r([&](const IcalEvent& e) { events.push_back(e); }, TODAY);
    r.feed(
        "BEGIN:VEVENT\r\nUID:m\r\nDTSTART:20261201T000000Z\r\nDTEND:20261202T000000Z\r\n"
        "RRULE:FREQ=MINUTELY\r\nEND:VEVENT\r\n");
    r.finish();
    EXPECT_EQ(r.truncated(), 1);
    EXPECT_FALSE(r.calendar());
    ASSERT_FALSE(events.empty());
    EXPECT_LE(events.size(), 71u);
    EXPECT_EQ(events.front().checkin, "2026-12-01");
}

TEST(IcalReader, BrokenFilesStayBounded) {
    // A block that never ends, events inside it, a NUL character.
    auto got = ical_read(
        "BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:a\nDTSTART;VALUE=DATE:20270101\n"
        "DTEND;VALUE=DATE:20270103\nBEGIN:VEVENT\nUID:b\nDTSTART;VALUE=DATE:20270201\n"
        "DTEND;VALUE=DATE:20270203\n",
        TODAY);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].uid, "a");
    EXPECT_EQ(got[1].uid, "b");
    EXPECT_TRUE(ical_read("no events here").empty());
    EXPECT_THROW(ical_read(std::string("BEGIN:VEVENT\nUID:\0\n", 19)), ImportError);

    // A component of endless lines keeps its first ones and still closes.
    std::string big =
        "BEGIN:VEVENT\nUID:big\nDTSTART;VALUE=DATE:20270101\nDTEND;VALUE=DATE:20270102\n";
    for (int i = 0; i < 30000; ++i) big += "X-NOTE:" + std::to_string(i) + "\n";
    big += "END:VEVENT\nBEGIN:VEVENT\nUID:after\nDTSTART;VALUE=DATE:20270105\nEND:VEVENT\n";
    std::vector<IcalEvent> events;
    IcalReader r([&](const IcalEvent& e) { events.push_back(e); }, TODAY);
    r.feed(big);
    r.finish();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].uid, "big");
    EXPECT_EQ(events[1].uid, "after");
    EXPECT_EQ(r.truncated(), 1);
}

TEST(IcalGuest, BlockWordsAndReserved) {
    for (const char* w : {"Not available", "CLOSED - Not available", "Blocked",
                          "Airbnb (Not available)", "Indisponible", "Unavailable", " blocked "})
        EXPECT_EQ(ical_guest(w), "Blocco iCal") << w;
    EXPECT_EQ(ical_guest("Reserved"), "Prenotazione iCal");
    EXPECT_EQ(ical_guest(""), "Prenotazione iCal");
    EXPECT_EQ(ical_guest("Reserved for Rossi"), "Reserved for Rossi");
    EXPECT_EQ(ical_removal_cutoff(std::nullopt, TODAY), "2026-12-21");
    EXPECT_EQ(ical_removal_cutoff(std::string("2026-12-01"), TODAY), "2026-12-01");
    EXPECT_EQ(ical_removal_cutoff(std::string("2027-01-01"), TODAY), "2026-12-21");
}

// A calendar's versions, with dates around the fixture's today.
std::string day(int n) {
    Date d = add_days(today(), n);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year, d.month, d.day);
    return buf;
}
std::string iso(int n) { return iso_date(add_days(today(), n)); }

std::string block(const std::string& uid, int from, int to, const char* summary = "Blocked") {
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTART;VALUE=DATE:" + day(from) +
           "\r\nDTEND;VALUE=DATE:" + day(to) + "\r\nSUMMARY:" + summary + "\r\nEND:VEVENT\r\n";
}
std::string calendar(const std::string& events) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + events + "END:VCALENDAR\r\n";
}

class IcalFeeds : public test::ChannelTest {
  protected:
    test::TempDir files;
    std::int64_t mare = 0, monti = 0;
    void SetUp() override {
        mare = db.property("Mare", {{"cleaning", 50}, {"city_tax_pppn", 3}, {"pm", 20}});
        monti = db.property("Monti", {{"cleaning", 40}});
    }
    fs::path write(const std::string& name, const std::string& bytes) {
        fs::path p = files / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    // external_id -> checkin/checkout, of the iCal bookings of an apartment.
    std::map<std::string, std::string> stays(std::int64_t pid) {
        std::map<std::string, std::string> out;
        for (const Row& r : s.all("SELECT external_id, checkin, checkout FROM bookings "
                                  "WHERE external_source = 'iCal' AND property_id = ?",
                                  {pid}))
            out[r["external_id"].text()] = r["checkin"].text() + "/" + r["checkout"].text();
        return out;
    }
};

// The first version, then one where a block moved (Booking.com gives it a
// new UID), one vanished, a past one vanished and one edited by hand
// vanished; then one where a block changed its dates.
TEST_F(IcalFeeds, AFeedReadAgainIsTheTruthForWhatItImported) {
    const std::string v1 =
        calendar(block("past", -40, -30) + block("moving-1", -2, 5) + block("gone", 20, 25) +
                 block("edited", 30, 33) + block("stays", 60, 70));
    const std::string v2 =
        calendar(block("moving-2", 0, 5) + block("stays", 60, 70) + block("new", 80, 85));
    const std::string v3 =
        calendar(block("moving-2", 0, 6) + block("stays", 60, 70) + block("new", 80, 85));
    server.answer("/feed.ics", {200, v1});
    const std::string address = server.base() + "/feed.ics?s=segreto";
    std::int64_t id = ical_feed_add(s, "Mare", address, "Booking.com");
    std::vector<IcalFeed> feeds = ical_feeds(s);
    ASSERT_EQ(feeds.size(), 1u);
    EXPECT_EQ(feeds[0].id, id);
    EXPECT_EQ(feeds[0].apartment, "Mare");
    EXPECT_EQ(feeds[0].last_read, "");

    IcalSyncOutcome o = ical_sync_feeds(s);
    EXPECT_TRUE(o.ok);
    ASSERT_EQ(o.done.size(), 1u);
    EXPECT_EQ(o.done[0], "Calendario Booking.com (Mare):\nEventi importati: 5");
    EXPECT_EQ(stays(mare).size(), 5u);
    EXPECT_NE(ical_feeds(s)[0].last_read, "");
    // The user edits one: from then on it is theirs.
    auto edited = s.one("SELECT * FROM bookings WHERE external_id = 'edited'");
    ASSERT_TRUE(edited);
    update_booking(
        s, *edited,
        BookingEntry{mare, "Booking", "Verdi", iso(30), iso(33), 300, 0, {1, 0, 0, 0, 1}});

    server.answer("/feed.ics", {200, v2});
    o = ical_sync_feeds(s);
    EXPECT_TRUE(o.ok);
    ASSERT_EQ(o.done.size(), 1u);
    EXPECT_EQ(o.done[0],
              "Calendario Booking.com (Mare):\nEventi importati: 2\nEventi rimossi: 2\n"
              "Eventi modificati a mano tenuti: 1\nRighe saltate: 1 (già importate: 1)");
    // The earlier of today and the first check-in (today): "moving-1" ends
    // after it and goes; "past" ended before and stays.
    std::map<std::string, std::string> want = {{"past", iso(-40) + "/" + iso(-30)},
                                               {"moving-2", iso(0) + "/" + iso(5)},
                                               {"edited", iso(30) + "/" + iso(33)},
                                               {"stays", iso(60) + "/" + iso(70)},
                                               {"new", iso(80) + "/" + iso(85)}};
    EXPECT_EQ(stays(mare), want);
    bool logged = false;
    for (const auto& e : log("iCal"))
        logged = logged || e.message.find("Evento edited (" + iso(30) + " - " + iso(33) +
                                          ") non più in Booking.com: tenuto perché modificato "
                                          "a mano.") != std::string::npos;
    EXPECT_TRUE(logged);
    for (const auto& e : log("iCal")) EXPECT_EQ(e.message.find("segreto"), std::string::npos);

    server.answer("/feed.ics", {200, v3});
    o = ical_sync_feeds(s);
    ASSERT_EQ(o.done.size(), 1u);
    EXPECT_EQ(o.done[0],
              "Calendario Booking.com (Mare):\nEventi importati: 0\nEventi aggiornati: 1\n"
              "Righe saltate: 2 (già importate: 2)");
    EXPECT_EQ(stays(mare)["moving-2"], iso(0) + "/" + iso(6));
    // The address itself is on no booking.
    EXPECT_FALSE(
        s.one("SELECT 1 FROM bookings WHERE ical_feed LIKE '%127.0.0.1%' OR ical_feed LIKE "
              "'%segreto%'"));
}

TEST_F(IcalFeeds, AFileIsTheTruthForItsNameAndApartmentOnly) {
    const std::string v1 = calendar(block("a", 10, 12) + block("b", 20, 22));
    const std::string v2 = calendar(block("b", 20, 23));
    // The same name in another apartment, and another file in the same one.
    EXPECT_EQ(channel_import_ical(s, write("cal.ics", v1), "Mare").count, 2);
    EXPECT_EQ(
        channel_import_ical(s, write("altro.ics", calendar(block("x", 40, 41))), "Mare").count, 1);
    EXPECT_EQ(channel_import_ical(s, write("cal.ics", calendar(block("y", 10, 12))), "Monti").count,
              1);
    FileImportResult r = channel_import_ical(s, write("cal.ics", v2), "Mare");
    EXPECT_EQ(r.notice,
              Notice::info("Eventi importati: 0\nEventi aggiornati: 1\nEventi rimossi: 1", "iCal"));
    EXPECT_EQ(stays(mare), (std::map<std::string, std::string>{{"b", iso(20) + "/" + iso(23)},
                                                               {"x", iso(40) + "/" + iso(41)}}));
    EXPECT_EQ(stays(monti).size(), 1u);

    // A UID already imported for another apartment stays where it is.
    r = channel_import_ical(s, write("z.ics", calendar(block("y", 50, 52))), "Mare");
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(stays(monti)["y"], iso(10) + "/" + iso(12));

    // Loose events, no calendar around them: they only add.
    r = channel_import_ical(s, write("cal.ics", block("c", 30, 31)), "Mare");
    EXPECT_EQ(r.notice, Notice::info("Eventi importati: 1", "iCal"));
    EXPECT_EQ(stays(mare).size(), 3u);
}

// A file imported before this reader kept a weekly block's first week under
// its UID alone, and no feed: read again, that booking is the first
// occurrence, not a second booking beside it.
TEST_F(IcalFeeds, AnEarlierImportOfARecurringBlockIsTakenOver) {
    db.booking(mare, {{"checkin", iso(7)},
                      {"checkout", iso(9)},
                      {"external_id", "w@google.com"},
                      {"external_source", "iCal"},
                      {"platform", "iCal"},
                      {"guest", "Blocked"}});
    const std::string weekly = calendar(
        "BEGIN:VEVENT\r\nUID:w@google.com\r\nSUMMARY:Blocked\r\nDTSTART;VALUE=DATE:" + day(7) +
        "\r\nDTEND;VALUE=DATE:" + day(9) + "\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\nEND:VEVENT\r\n");
    FileImportResult r = channel_import_ical(s, write("g.ics", weekly), "Mare");
    EXPECT_EQ(r.notice, Notice::info("Eventi importati: 2\nEventi aggiornati: 1", "iCal"));
    EXPECT_EQ(stays(mare), (std::map<std::string, std::string>{
                               {"w@google.com@" + day(7), iso(7) + "/" + iso(9)},
                               {"w@google.com@" + day(14), iso(14) + "/" + iso(16)},
                               {"w@google.com@" + day(21), iso(21) + "/" + iso(23)}}));
}

TEST_F(IcalFeeds, SyncReadsEveryFeedAndReportsTheFailures) {
    server.answer("/ok.ics", {200, calendar(block("ok", 5, 7))});
    server.answer("/html", {200, "<html><body>Accedi</body></html>"});
    ical_feed_add(s, "Mare", server.base() + "/missing.ics", "Perso");
    ical_feed_add(s, "Mare", server.base() + "/html", "Pagina");
    ical_feed_add(s, "Monti", server.base() + "/ok.ics", "");
    IcalSyncOutcome o = ical_sync_feeds(s);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.read, 3);
    ASSERT_EQ(o.failed.size(), 2u);
    EXPECT_EQ(o.failed[0].rfind("Calendario Pagina (Mare):\n" + std::string(ICAL_NOT_CALENDAR), 0),
              0u)
        << o.failed[0];
    EXPECT_EQ(o.failed[1].rfind("Calendario Perso (Mare):\nHTTP 404", 0), 0u) << o.failed[1];
    ASSERT_EQ(o.done.size(), 1u);
    EXPECT_EQ(o.done[0], "Calendario 127.0.0.1:" + std::to_string(server.port()) +
                             " (Monti):\nEventi importati: 1");
    // Only the feed that was read has its time.
    for (const IcalFeed& f : ical_feeds(s)) EXPECT_EQ(f.last_read.empty(), f.apartment == "Mare");

    // The feed of an apartment in the bin waits; removing a feed.
    s.run("DELETE FROM properties WHERE name = 'Monti'");
    o = ical_sync_feeds(s);
    EXPECT_EQ(o.read, 2);
    for (const IcalFeed& f : ical_feeds(s)) ical_feed_remove(s, f.id);
    EXPECT_TRUE(ical_feeds(s).empty());
    EXPECT_EQ(ical_sync_feeds(s).read, 0);
}

TEST_F(IcalFeeds, FeedAddressesAreChecked) {
    struct Case {
        const char* apartment;
        std::string address;
        const char* error;
    } cases[] = {
        {"Mare", "http://example.com/cal.ics", ICAL_BAD_ADDRESS},
        {"Mare", "ftp://example.com/cal.ics", ICAL_BAD_ADDRESS},
        {"Mare", "webcal://", ICAL_BAD_ADDRESS},  // webcal:// is read as https://
        {"Mare", "", ICAL_BAD_ADDRESS},
        {"Lago", "https://example.com/cal.ics", "Immobile non trovato: Lago."},
    };
    for (const Case& c : cases) {
        try {
            ical_feed_add(s, c.apartment, c.address, "x");
            ADD_FAILURE() << c.address;
        } catch (const ImportError& e) {
            EXPECT_STREQ(e.what(), c.error) << c.address;
        }
    }
    ical_feed_add(s, "Mare", " https://www.airbnb.it/calendar/ical/123.ics?s=abc ", "");
    EXPECT_EQ(ical_feeds(s)[0].name, "www.airbnb.it");
    EXPECT_EQ(ical_feeds(s)[0].address, "https://www.airbnb.it/calendar/ical/123.ics?s=abc");
    EXPECT_THROW(ical_feed_add(s, "Mare", "https://www.airbnb.it/calendar/ical/123.ics?s=abc", ""),
                 ImportError);
    EXPECT_EQ(ical_address_shown("https://www.airbnb.it/calendar/ical/123.ics?s=abc"),
              "https://www.airbnb.it/calendar/ical/123.ics?…");
    EXPECT_EQ(ical_address_shown("https://x.it/a.ics"), "https://x.it/a.ics");

    // An address read once is not saved; nor is one that cannot be read.
    server.answer("/once.ics", {200, calendar(block("once", 3, 4))});
    FileImportResult r = ical_import_address(s, server.base() + "/once.ics", "Monti");
    EXPECT_EQ(r.notice, Notice::info("Eventi importati: 1", "iCal"));
    EXPECT_EQ(ical_feeds(s).size(), 1u);
    r = ical_import_address(s, "http://example.com/x.ics", "Monti");
    EXPECT_EQ(r.notice, Notice::error(ICAL_BAD_ADDRESS, "iCal"));
    std::atomic<bool> cancel{true};
    r = ical_import_address(s, server.base() + "/once.ics", "Monti", &cancel);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.notice.text, net::CANCELLED);
}

// Calendar events are availability: no figure moves until one is edited in
// the booking form.
TEST_F(IcalFeeds, CalendarEventsCountInNoFigureUntilEdited) {
    db.booking(mare, {{"checkin", iso(1)},
                      {"checkout", iso(3)},
                      {"gross", 500.0},
                      {"platform", "Booking"},
                      {"clean_cost", 50.0},
                      {"guests", 2},
                      {"adults_taxable", 2},
                      {"created", iso(0)}});
    auto figures = [&] {
        Snapshot snap = Snapshot::load(s);
        PeriodFilter all{ALL, ALL_MONTHS, ""};
        return totals(snap, all);
    };
    const PeriodTotals before = figures();
    ASSERT_GT(before.gross, 0);
    channel_import_ical(s,
                        write("b.ics", calendar(block("lungo", 1, 550, "CLOSED - Not available") +
                                                block("r", 600, 604, "Reserved"))),
                        "Mare");
    const PeriodTotals after = figures();
    EXPECT_EQ(after.gross, before.gross);
    EXPECT_EQ(after.city_tax, before.city_tax);
    EXPECT_EQ(after.cleaning, before.cleaning);
    EXPECT_EQ(after.pm, before.pm);
    EXPECT_EQ(after.pm_clean, before.pm_clean);
    EXPECT_EQ(after.platform, before.platform);
    EXPECT_EQ(after.cedolare, before.cedolare);
    EXPECT_EQ(after.net, before.net);
    {
        Snapshot snap = Snapshot::load(s);
        int calendar_events = 0;
        for (const BookingRec& b : snap.bookings) {
            if (b.external_source != "iCal") {
                EXPECT_FALSE(b.availability_only);
                continue;
            }
            ++calendar_events;
            EXPECT_TRUE(b.availability_only);
            EXPECT_EQ(b.figures.cleaning, 0);
            EXPECT_EQ(b.figures.city_tax, 0);
            EXPECT_EQ(b.figures.net, 0);
            EXPECT_EQ(b.figures.taxable_nights, 0);
            EXPECT_GT(b.figures.nights, 0);  // still drawn as a stay
        }
        EXPECT_EQ(calendar_events, 2);
        EXPECT_EQ(snap.booking_index.select(std::nullopt, std::nullopt, std::nullopt).size(), 3u);
    }

    // Edited in the form: it counts like any booking.
    auto r = s.one("SELECT * FROM bookings WHERE external_id = 'r'");
    ASSERT_TRUE(r);
    update_booking(
        s, *r,
        BookingEntry{mare, "Airbnb", "Bianchi", iso(600), iso(604), 800, 0, {2, 0, 0, 0, 2}});
    const PeriodTotals edited = figures();
    EXPECT_DOUBLE_EQ(edited.gross, before.gross + 800);
    EXPECT_DOUBLE_EQ(edited.cleaning, before.cleaning + 50);
    EXPECT_GT(edited.city_tax, before.city_tax);
}

}  // namespace
}  // namespace rr
