#include "sources/source.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "channels/channel_fixture.h"
#include "channels/client.h"
#include "channels/file_import.h"
#include "lodgify/client.h"
#include "sources/writes.h"

namespace rr {
namespace {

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
