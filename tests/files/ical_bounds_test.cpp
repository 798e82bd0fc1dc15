// Calendars that could run for hours or fill the database, texts that are no
// calendar, and the forms real feeds come in: CR line ends, Latin-1 text,
// webcal:// addresses, a feed that moved.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "base/clock.h"
#include "channels/channel_fixture.h"
#include "files/ical.h"
#include "files/ical_import.h"
#include "support/run_binary.h"

namespace rr {
namespace {

namespace fs = std::filesystem;

struct FixedClock {
    FixedClock() { set_clock_local(2026, 6, 15, 10, 0, 0); }
    ~FixedClock() { reset_clock(); }
};

std::string calendar(const std::string& events) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + events + "END:VCALENDAR\r\n";
}

std::string event(const std::string& uid, const char* start, const char* end,
                  const std::string& more = "") {
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTART;VALUE=DATE:" + start +
           "\r\nDTEND;VALUE=DATE:" + end + "\r\nSUMMARY:Reserved\r\n" + more + "END:VEVENT\r\n";
}

class IcalBounds : public test::ChannelTest {
  protected:
    FixedClock clock;
    test::TempDir files;
    std::int64_t mare = 0;
    void SetUp() override { mare = db.property("Mare", {{"cleaning", 50}}); }
    fs::path write(const std::string& name, const std::string& bytes) {
        fs::path p = files / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    std::vector<Row> bookings() { return s.all("SELECT * FROM bookings ORDER BY id"); }
};

// Daily repeats over the twelve years a rule is expanded over: five of them
// are past 20,000 events. Nothing of that calendar is written, and what an
// earlier read of it stored is not removed.
TEST_F(IcalBounds, ACalendarPastTwentyThousandEventsIsRefusedWhole) {
    const fs::path f = write("mare.ics", calendar(event("a@x", "20260701", "20260703") +
                                                  event("b@x", "20260801", "20260803")));
    ASSERT_TRUE(channel_import_ical(s, f, "Mare").ok);
    const std::string before = file_bytes();
    std::string repeats;
    for (int i = 0; i < 5; ++i)
        repeats += event("daily-" + std::to_string(i) + "@x", "20160101", "20160102",
                         "RRULE:FREQ=DAILY\r\n");
    write("mare.ics", calendar(repeats));
    const FileImportResult r = channel_import_ical(s, f, "Mare");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.notice,
              Notice::error("Il calendario supera 20.000 eventi: non importato.", "iCal"));
    EXPECT_EQ(r.count, 0);
    EXPECT_FALSE(r.refresh);
    EXPECT_TRUE(file_bytes() == before);
    EXPECT_EQ(bookings().size(), 2u);

    // Over HTTP the same.
    server.answer("/repeats.ics", {200, calendar(repeats)});
    const FileImportResult h = ical_import_address(s, server.base() + "/repeats.ics", "Mare");
    EXPECT_EQ(h.notice.text, ICAL_TOO_MANY);
    EXPECT_EQ(bookings().size(), 2u);
}

// Rules by the second, each walked to its step limit before the stretch of
// the expansion even starts: without a bound on the time this reads for
// minutes.
TEST_F(IcalBounds, ACalendarThatReadsPastTenSecondsIsRefusedWhole) {
    std::string rules;
    for (int i = 0; i < 3000; ++i)
        rules += "BEGIN:VEVENT\r\nUID:s" + std::to_string(i) +
                 "@x\r\nDTSTART:19900101T000000Z\r\nDTEND:19900101T000001Z\r\n"
                 "RRULE:FREQ=SECONDLY\r\nEND:VEVENT\r\n";
    const auto started = std::chrono::steady_clock::now();
    const FileImportResult r =
        channel_import_ical(s, write("secondi.ics", calendar(rules)), "Mare");
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(r.notice,
              Notice::error("Il calendario supera 10 secondi di lettura: non importato.", "iCal"));
    EXPECT_TRUE(bookings().empty());
    EXPECT_LT(took, std::chrono::seconds(60));
}

TEST_F(IcalBounds, TextThatIsNoCalendarIsAnError) {
    const std::pair<const char*, std::string> cases[] = {
        {"vuoto.ics", ""},
        {"tabella.ics", "immobile;checkin;checkout\nMare;2026-07-01;2026-07-03\n"},
        {"note.ics", "solo testo\n"},
    };
    for (const auto& [name, bytes] : cases) {
        const FileImportResult r = channel_import_ical(s, write(name, bytes), "Mare");
        EXPECT_FALSE(r.ok) << name;
        EXPECT_EQ(r.notice, Notice::error(ICAL_NOT_A_FILE_CALENDAR, "iCal")) << name;
    }
    // Loose events are still read; an empty calendar is a calendar.
    EXPECT_TRUE(
        channel_import_ical(s, write("sciolti.ics", event("l@x", "20260701", "20260703")), "Mare")
            .ok);
    EXPECT_TRUE(channel_import_ical(s, write("vuoto2.ics", calendar("")), "Mare").ok);
}

TEST_F(IcalBounds, CrLineEndsLatinOneTextAndReversedDates) {
    std::string cr =
        calendar(event("cr1@x", "20260701", "20260703") + event("cr2@x", "20260710", "20260712"));
    for (std::size_t at = cr.find("\r\n"); at != std::string::npos; at = cr.find("\r\n", at))
        cr.erase(at + 1, 1);
    FileImportResult r = channel_import_ical(s, write("mac.ics", cr), "Mare");
    EXPECT_TRUE(r.ok) << r.notice.text;
    EXPECT_EQ(r.count, 2);

    // José Müller in Latin-1: read as Windows-1252, not as U+FFFD.
    const std::string latin = calendar(
        "BEGIN:VEVENT\r\nUID:l1@x\r\nDTSTART;VALUE=DATE:20260801\r\nDTEND;VALUE=DATE:20260803\r\n"
        "SUMMARY:Jos\xE9 M\xFCller\r\nEND:VEVENT\r\n");
    r = channel_import_ical(s, write("latin.ics", latin), "Mare");
    EXPECT_TRUE(r.ok) << r.notice.text;
    auto row = s.one("SELECT guest FROM bookings WHERE external_id = 'l1@x'");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->at(0).text(), "Jos\xC3\xA9 M\xC3\xBCller");

    // A check-out before the check-in is a date that cannot be, not a
    // missing one; an event without dates is.
    r = channel_import_ical(
        s,
        write("rovescio.ics",
              calendar(event("rev@x", "20260905", "20260901") +
                       "BEGIN:VEVENT\r\nUID:none@x\r\nSUMMARY:x\r\nEND:VEVENT\r\n")),
        "Mare");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.notice.text,
              "Eventi importati: 0\nRighe saltate: 2 (senza date: 1, data non valida: 1)");
}

TEST_F(IcalBounds, WebcalAddressesAndFeedsThatMoved) {
    EXPECT_EQ(ical_https_address(" webcal://example.com/a.ics "), "https://example.com/a.ics");
    EXPECT_EQ(ical_https_address("WEBCAL://example.com/a.ics"), "https://example.com/a.ics");
    EXPECT_EQ(ical_https_address("/home/u/webcal.ics"), "/home/u/webcal.ics");
    EXPECT_TRUE(ical_is_address("webcal://example.com/a.ics"));
    EXPECT_FALSE(ical_is_address("webcal.ics"));
    const std::int64_t id = ical_feed_add(s, "Mare", "webcal://example.com/f.ics", "");
    EXPECT_EQ(s.one("SELECT address FROM ical_feeds WHERE id = ?", {id})->at(0).text(),
              "https://example.com/f.ics");

    test::Answer moved{302, ""};
    moved.headers = {{"Location", "https://altrove.example/nuovo.ics?token=segreto"}};
    server.answer("/vecchio.ics", moved);
    const FileImportResult r = ical_import_address(s, server.base() + "/vecchio.ics", "Mare");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(
        r.notice.text,
        "Il calendario è stato spostato (HTTP 302 verso https://altrove.example/nuovo.ics?…): "
        "indirizzo non seguito.");
    server.answer("/senza.ics", {301, ""});
    EXPECT_EQ(ical_import_address(s, server.base() + "/senza.ics", "Mare").notice.text,
              "Il calendario è stato spostato (HTTP 301 verso un indirizzo non indicato): "
              "indirizzo non seguito.");
}

// The command line: a file that is no calendar fails.
TEST(IcalCommand, AFileThatIsNoCalendarFails) {
    test::TempDir home;
    test::ScopedEnv env{"LOCALAPPDATA", home.path().string()};
    {
        Store st(Store::default_file());
        st.run("INSERT INTO properties (name) VALUES ('Mare')");
    }
    const fs::path f = home / "tabella.csv";
    std::ofstream(f) << "immobile;checkin\nMare;2026-07-01\n";
    test::RunResult r =
        test::run_binary({"import", "ical", f.string(), "--property", "Mare"}, home);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string(ICAL_NOT_A_FILE_CALENDAR) + "\n");
    EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace rr
