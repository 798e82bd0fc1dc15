#include "sources/source.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "channels/bookings.h"
#include "channels/channel_fixture.h"
#include "channels/client.h"
#include "files/file_import.h"
#include "files/ical_import.h"
#include "lodgify/client.h"
#include "lodgify/sync.h"
#include "sources/writes.h"
#include "support/held_writer.h"

namespace rr {
namespace {

namespace fs = std::filesystem;
using test::Answer;

class SourceEngine : public test::ChannelTest {};

// "Annulla" pressed while one path is being asked: the next path is not
// asked, for Lodgify as for the providers.
TEST_F(SourceEngine, CancelStopsTheFallBackBetweenPaths) {
    for (const SourceDescription* d : {&lodgify_source(), &channel_source("Octorate")}) {
        test::FakeServer srv;
        srv.answer("/a", Answer{500, "no"});
        srv.answer("/b", Answer{200, "[]"});
        SourceConnection c;
        c.key = "k";
        c.base = srv.base();
        std::atomic<bool> cancel{false};
        std::vector<std::string> steps;
        EXPECT_THROW(source_try(*d, c, {"/a", "/b"}, {}, &cancel,
                                [&](const std::string& step) {
                                    steps.push_back(step);
                                    cancel = true;
                                }),
                     SourceCancelled)
            << d->name;
        ASSERT_EQ(srv.requests().size(), 1u) << d->name;
        EXPECT_EQ(srv.requests()[0].path, "/a");
        EXPECT_EQ(steps, std::vector<std::string>{d->name + ": richiesta /a"});
    }
}

// Two time-outs in a row end the tries with the time-out's text once; a
// time-out followed by another failure does not.
TEST_F(SourceEngine, TwoTimeOutsInARowStopTheFallBack) {
    using namespace std::chrono_literals;
    for (const SourceDescription* d : {&lodgify_source(), &channel_source("Smoobu")}) {
        test::FakeServer srv;
        for (const char* p : {"/t1", "/t2", "/t3"})
            srv.answer(p, Answer{.body = "[]", .held = true});
        srv.answer("/ok", Answer{200, "[1]"});
        SourceConnection c;
        c.key = "k";
        c.base = srv.base();
        c.timeout = 200ms;
        try {
            source_try(*d, c, {"/t1", "/t2", "/t3", "/ok"}, {});
            ADD_FAILURE() << d->name;
        } catch (const SourceTimeout& e) {
            EXPECT_STREQ(e.what(), "Tempo scaduto in attesa della risposta (200 ms)");
        }
        EXPECT_EQ(srv.requests().size(), 2u) << d->name;

        SourceAnswer a = source_try(*d, c, {"/t1", "/missing", "/t2", "/ok"}, {});
        EXPECT_EQ(a.path, "/ok") << d->name;
    }
}

// Lodgify's booking paths times date styles: a stalled server is asked
// once, not once per path and style: a time-out is no refusal of the form.
TEST_F(SourceEngine, StalledLodgifyIsAskedOnceForBookings) {
    using namespace std::chrono_literals;
    test::FakeServer srv;
    for (const std::string& p : lodgify_booking_paths())
        srv.answer(p, Answer{.body = "[]", .held = true});
    LodgifyConnection c;
    c.key = "k";
    c.base = srv.base();
    c.timeout = 200ms;
    try {
        lodgify_fetch_bookings(c, DateWindow{"2024-01-01", "2024-12-31"});
        ADD_FAILURE();
    } catch (const SourceTimeout& e) {
        EXPECT_STREQ(e.what(), "Tempo scaduto in attesa della risposta (200 ms)");
    }
    EXPECT_EQ(srv.requests().size(), 1u);
}

// Another program writes the run's booking while the run waits to insert
// it: the run counts it as there (updated for the synchronisations, not
// imported for a file) and goes on with the next one.
TEST_F(SourceEngine, ABookingWrittenMeanwhileByAnotherProgramIsThereAlready) {
    using namespace std::chrono_literals;
    std::int64_t pid = db.property("Mare");
    auto held = [&](const char* source, const char* id) {
        return std::make_unique<test::HeldWriter>(
            s.file(), 300ms,
            "INSERT INTO bookings (property_id, checkin, checkout, external_source, "
            "external_id) VALUES (" +
                std::to_string(pid) + ", '2030-05-01', '2030-05-04', '" + source + "', '" + id +
                "')");
    };
    auto count = [&](const char* source) {
        return s.one("SELECT count(*) FROM bookings WHERE external_source = ?", {source})
            ->at(0)
            .as_int();
    };

    // Lodgify.
    s.run("INSERT INTO lodgify_properties (lodgify_id, name) VALUES ('1001', 'Blu')");
    Json records = Json::parse(R"([
        {"id": 501, "property_id": 1001, "arrival": "2030-05-01", "departure": "2030-05-04",
         "status": "Booked", "guest": {"name": "Rossi"}, "total_amount": 450.5},
        {"id": 502, "property_id": 1001, "arrival": "2030-06-01", "departure": "2030-06-04",
         "status": "Booked", "guest": {"name": "Bianchi"}, "total_amount": 300}])");
    {
        auto w = held("Lodgify", "501");
        SourceOutcome out = lodgify_sync_store(
            s, LodgifyMap{{"1001", pid}},
            FetchedBookings{{records[0], records[1]}, "/v2/reservations/bookings"}, true);
        EXPECT_EQ(out.counts.inserted, 1) << out.summary;
        EXPECT_EQ(out.counts.updated, 1);
    }
    EXPECT_EQ(count("Lodgify"), 2);

    // A provider.
    s.run(
        "INSERT INTO channel_property_mapping (provider, property_id, remote_id, "
        "remote_name) VALUES ('Smoobu', ?, '10', 'Dieci')",
        {pid});
    ChannelBookingPage page;
    page.records = Json::parse(
        R"([{"id":"x","propertyId":10,"arrival":"2030-05-01","departure":"2030-05-04"},
            {"id":"y","propertyId":10,"arrival":"2030-06-01","departure":"2030-06-04"}])");
    page.path = "/reservations";
    page.received_at = "2030-01-01T10:00:00.000000";
    {
        auto w = held("Smoobu", "x");
        EXPECT_EQ(channel_store_bookings(s, "Smoobu", page), (SourceCounts{1, 1, 0, 0, 0, 0, 0}));
    }
    EXPECT_EQ(count("Smoobu"), 2);

    // A file.
    test::TempDir dir;
    fs::path f = dir / "b.csv";
    std::ofstream(f) << "immobile;checkin;checkout;id\nMare;2030-05-01;2030-05-04;C1\n"
                        "Mare;2030-06-01;2030-06-04;C2\n";
    {
        auto w = held("CSV", "C1");
        FileImportResult r = channel_import_csv(s, f);
        // Both stays are on the nights of the Lodgify and Smoobu ones: the
        // pairs are new to this run, the one written meanwhile included.
        EXPECT_EQ(r.notice,
                  Notice::info("Prenotazioni importate: 1\nRighe saltate: 1 (già importate: "
                               "1)\nSovrapposizioni nuove: 4",
                               "CSV"));
    }
    EXPECT_EQ(count("CSV"), 2);
}

// The label mark is read back as each source's rule says: the last one for
// Lodgify, the first for the providers.
TEST_F(SourceEngine, LabelNameByTheSourcesRule) {
    const std::string label = source_label("Villa  [ID 9] vista", "3");
    EXPECT_EQ(label, "Villa  [ID 9] vista  [ID 3]");
    EXPECT_EQ(source_label_name(lodgify_source(), label), "Villa  [ID 9] vista");
    EXPECT_EQ(source_label_name(channel_source("Smoobu"), label), "Villa");
    EXPECT_EQ(source_label_name(channel_source("Smoobu"), "senza"), "senza");
}

// A run lowers synchronous only while it writes: afterwards the connection
// waits for the disk again, and every row is there.
TEST_F(SourceEngine, FileImportRestoresTheDiskWaitAndKeepsEveryRow) {
    db.property("Mare");
    auto level = [&] { return s.one("PRAGMA synchronous")->at(0).as_int(); };
    const std::int64_t before = level();
    ASSERT_GT(before, 1);
    test::TempDir files;
    std::ofstream(files / "a.csv") << "id;immobile;checkin;checkout\n"
                                      "1;Mare;2025-01-01;2025-01-03\n"
                                      "2;Mare;2025-01-05;2025-01-07\n";
    {
        BookingWrites w(s);
        EXPECT_EQ(level(), 1);  // NORMAL while the run writes
    }
    EXPECT_EQ(level(), before);
    FileImportResult r = channel_import_csv(s, files / "a.csv");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(level(), before);
    EXPECT_EQ(s.all("SELECT 1 FROM bookings WHERE external_source = 'CSV'").size(), 2u);
}

}  // namespace
}  // namespace rr

namespace rr {
namespace {

// Every run's summary ends with the overlapping pairs it made, and only when
// there are some: a second run of the same answer makes none.
TEST_F(SourceEngine, SummariesEndWithTheOverlapsTheRunMade) {
    const std::int64_t pid = db.property("Mare");
    // Entered by hand: each source below brings the same stay again.
    s.run(
        "INSERT INTO bookings (property_id, guest, checkin, checkout, gross) VALUES "
        "(?, 'Rossi', '2030-05-01', '2030-05-04', 450)",
        {pid});
    const std::string line = "\nSovrapposizioni nuove: 1";
    auto ends_with_line = [&](const std::string& text) {
        return text.size() >= line.size() &&
               text.compare(text.size() - line.size(), line.size(), line) == 0;
    };

    // Lodgify: the log line and the box. The run also links nothing by hand
    // (the guest differs), so the Lodgify stay stands beside the manual one.
    s.run("INSERT INTO lodgify_properties (lodgify_id, name) VALUES ('1001', 'Blu')");
    const FetchedBookings lodgify{
        {Json::parse(R"({"id": 501, "property_id": 1001, "arrival": "2030-05-02",
                         "departure": "2030-05-05", "status": "Booked",
                         "guest": {"name": "Neri"}, "total_amount": 450.5})")},
        "/v2/reservations/bookings"};
    SourceOutcome first = lodgify_sync_store(s, LodgifyMap{{"1001", pid}}, lodgify, true);
    EXPECT_TRUE(ends_with_line(first.summary)) << first.summary;
    SourceOutcome again = lodgify_sync_store(s, LodgifyMap{{"1001", pid}}, lodgify, true);
    EXPECT_EQ(again.summary.find("Sovrapposizioni"), std::string::npos) << again.summary;

    // A provider: its log line and the box of the counts.
    s.run(
        "INSERT INTO channel_property_mapping (provider, property_id, remote_id, "
        "remote_name) VALUES ('Smoobu', ?, '10', 'Dieci')",
        {pid});
    ChannelBookingPage page;
    page.records = Json::parse(
        R"([{"id":"x","propertyId":10,"arrival":"2030-07-01","departure":"2030-07-04"},
            {"id":"y","propertyId":10,"arrival":"2030-07-03","departure":"2030-07-06"}])");
    page.path = "/reservations";
    page.received_at = "2030-01-01T10:00:00.000000";
    std::string run_lines;
    channel_store_bookings(s, "Smoobu", page, &run_lines);
    EXPECT_EQ(run_lines, line);
    EXPECT_TRUE(ends_with_line(log("Smoobu").front().message)) << log("Smoobu").front().message;
    channel_store_bookings(s, "Smoobu", page, &run_lines);
    EXPECT_EQ(run_lines, "");

    // A file, twice.
    test::TempDir dir;
    fs::path f = dir / "b.csv";
    std::ofstream(f) << "immobile;checkin;checkout;id\nMare;2030-05-01;2030-05-04;C1\n";
    FileImportResult r = channel_import_csv(s, f);
    EXPECT_EQ(r.notice, Notice::info("Prenotazioni importate: 1\nSovrapposizioni nuove: 2", "CSV"));
    r = channel_import_csv(s, f);
    EXPECT_EQ(r.notice.text.find("Sovrapposizioni"), std::string::npos) << r.notice.text;

    // A calendar file of one apartment: its new pairs are looked for there.
    fs::path ics = dir / "mare.ics";
    std::ofstream(ics) << "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:ev1\r\n"
                          "DTSTART;VALUE=DATE:20300702\r\nDTEND;VALUE=DATE:20300703\r\n"
                          "SUMMARY:Verdi\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    r = channel_import_ical(s, ics, "Mare");
    // Smoobu's x holds the night of 2 July.
    EXPECT_EQ(r.notice.text, "Eventi importati: 1\nSovrapposizioni nuove: 1");
    r = channel_import_ical(s, ics, "Mare");
    EXPECT_EQ(r.notice.text.find("Sovrapposizioni"), std::string::npos) << r.notice.text;
}

// A run that writes one apartment counts the pairs it made there, also when
// it changes a stay it brought before, and none of another apartment's.
TEST_F(SourceEngine, NewOverlapsAreTheRunsOwnInTheApartmentItWrote) {
    const std::int64_t mare = db.property("Mare");
    const std::int64_t monti = db.property("Monti");
    auto hand = [&](std::int64_t pid, const char* ci, const char* co) {
        s.run("INSERT INTO bookings (property_id, guest, checkin, checkout) VALUES (?, 'M', ?, ?)",
              {pid, ci, co});
    };
    hand(mare, "2030-07-10", "2030-07-12");
    hand(monti, "2030-07-01", "2030-07-05");
    hand(monti, "2030-07-02", "2030-07-04");  // a pair before any run
    s.run(
        "INSERT INTO channel_property_mapping (provider, property_id, remote_id, "
        "remote_name) VALUES ('Smoobu', ?, '10', 'Dieci')",
        {mare});
    ChannelBookingPage page;
    page.path = "/reservations";
    page.received_at = "2030-01-01T10:00:00.000000";
    std::string lines;
    page.records = Json::parse(
        R"([{"id":"x","propertyId":10,"arrival":"2030-07-01","departure":"2030-07-04"}])");
    channel_store_bookings(s, "Smoobu", page, &lines);
    EXPECT_EQ(lines, "");
    // Meanwhile Monti gains a pair no run made.
    hand(monti, "2030-07-03", "2030-07-06");
    // x moves onto the stay entered by hand in Mare.
    page.records = Json::parse(
        R"([{"id":"x","propertyId":10,"arrival":"2030-07-09","departure":"2030-07-11"}])");
    channel_store_bookings(s, "Smoobu", page, &lines);
    EXPECT_EQ(lines, "\nSovrapposizioni nuove: 1");
    // The same answer again: the pair is there already.
    channel_store_bookings(s, "Smoobu", page, &lines);
    EXPECT_EQ(lines, "");
}

}  // namespace
}  // namespace rr
