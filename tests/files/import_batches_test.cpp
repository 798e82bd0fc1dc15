// File imports write in batches: whole bookings per commit, at most
// BATCH_BOOKINGS of them or BATCH_TIME of writing, and the same rows as a
// booking-by-booking import would reach.
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "base/clock.h"
#include "base/numbers.h"
#include "files/file_import.h"
#include "files/ical_import.h"
#include "model/model_fixture.h"
#include "sources/writes.h"
#include "store/store.h"

namespace rr {
namespace {

namespace fs = std::filesystem;

class ImportBatches : public ::testing::Test {
  protected:
    test::ModelDb db;
    Store& s = db.store();
    test::TempDir files;
    std::int64_t mare = 0;
    void SetUp() override {
        set_clock_local(2025, 3, 10, 9, 0, 0);
        mare = db.property("Mare");
    }
    void TearDown() override { reset_clock(); }
    // What another program sees: only what was committed.
    std::int64_t committed_rows() {
        Store other(s.file());
        return whole(other.one("SELECT count(*) FROM bookings")->at(0));
    }
    void insert_one(int n) {
        s.run("INSERT INTO bookings (property_id, guest, checkin, checkout) VALUES (?, ?, ?, ?)",
              {mare, "Ospite " + std::to_string(n), "2025-01-01", "2025-01-02"});
    }
    fs::path write(const std::string& name, const std::string& bytes) {
        fs::path p = files / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
};

TEST_F(ImportBatches, ACommitForEveryThousandBookings) {
    WriteBatches b(s);
    // (bookings written so far, rows another program sees then)
    const std::pair<int, std::int64_t> seen[] = {{1, 0},       {999, 0},     {1000, 1000},
                                                 {1001, 1000}, {2000, 2000}, {2500, 2000}};
    int n = 0;
    for (const auto& [upto, visible] : seen) {
        for (; n < upto; ++n) {
            b.open();
            insert_one(n);
            b.written();
        }
        EXPECT_EQ(committed_rows(), visible) << "after " << upto;
        EXPECT_EQ(b.committed(), visible) << "after " << upto;
    }
    b.commit();
    EXPECT_EQ(committed_rows(), 2500);
    EXPECT_FALSE(s.in_write());
}

TEST_F(ImportBatches, ABatchOpenForItsTimeCommitsBeforeTheNextBooking) {
    WriteBatches b(s);
    b.open();
    insert_one(0);
    b.written();
    advance_clock(BATCH_TIME - std::chrono::milliseconds(1));
    b.open();
    EXPECT_EQ(committed_rows(), 0);
    insert_one(1);
    b.written();
    advance_clock(std::chrono::milliseconds(1));
    // Rows passed over count too: the batch is closed at its time whatever
    // comes next.
    b.open();
    EXPECT_EQ(committed_rows(), 2);
    EXPECT_TRUE(s.in_write());  // the next batch
    b.commit();
}

TEST_F(ImportBatches, InsideTheCallersTransactionItNeverCommits) {
    s.transaction([&] {
        WriteBatches b(s);
        for (int n = 0; n < 1200; ++n) {
            b.open();
            insert_one(n);
            b.written();
        }
        b.commit();
        EXPECT_TRUE(s.in_write());
        EXPECT_EQ(committed_rows(), 0);
    });
    EXPECT_EQ(committed_rows(), 1200);
}

TEST_F(ImportBatches, WhatWasWrittenBeforeAFailureStays) {
    try {
        WriteBatches b(s);
        for (int n = 0; n < 10; ++n) {
            b.open();
            insert_one(n);
            b.written();
        }
        b.open();
        throw std::runtime_error("file read failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(s.in_write());
    EXPECT_EQ(committed_rows(), 10);
}

// Rows with and without identifiers across several batches, one identifier
// twice in the file a batch apart: each stored once, and a second run of
// the same file stores nothing more.
TEST_F(ImportBatches, CsvAcrossBatchesStoresEachRowOnceAndASecondRunNothing) {
    std::string csv = "immobile;checkin;checkout;ospite;id\n";
    const int rows = 2600;
    const std::int64_t start = parse_date("2020-01-01")->serial();
    for (int i = 0; i < rows; ++i)
        csv += "Mare;" + iso_date(date_of_serial(start + i)) + ";" +
               iso_date(date_of_serial(start + i + 1)) + ";Ospite " + std::to_string(i) + ";" +
               (i % 3 == 0 ? "" : "R" + std::to_string(i)) + "\n";
    csv += "Mare;2030-01-01;2030-01-05;Doppio;R10\n";  // R10 again, batches later
    const fs::path file = write("grande.csv", csv);
    FileImportResult first = channel_import_csv(s, file);
    ASSERT_TRUE(first.ok) << first.notice.text;
    EXPECT_EQ(first.count, rows);
    EXPECT_NE(first.notice.text.find("già importate: 1"), std::string::npos) << first.notice.text;
    EXPECT_EQ(committed_rows(), rows);
    EXPECT_FALSE(s.in_write());
    const auto stored =
        s.all("SELECT id, external_id, checkin, checkout FROM bookings ORDER BY id");

    FileImportResult again = channel_import_csv(s, file);
    ASSERT_TRUE(again.ok) << again.notice.text;
    EXPECT_EQ(again.count, 0);
    EXPECT_NE(again.notice.text.find("già importate: " + std::to_string(rows + 1)),
              std::string::npos)
        << again.notice.text;
    const auto after = s.all("SELECT id, external_id, checkin, checkout FROM bookings ORDER BY id");
    ASSERT_EQ(after.size(), stored.size());
    for (std::size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i].values(), stored[i].values()) << i;
}

TEST_F(ImportBatches, IcalAcrossBatchesAndItsSecondReadChangesNothing) {
    std::string ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    const int events = 2100;
    for (int i = 0; i < events; ++i) {
        const Date in = date_of_serial(parse_date("2026-01-01")->serial() + 3 * i);
        const Date out = date_of_serial(in.serial() + 2);
        auto compact = [](const Date& d) {
            const std::string t = iso_date(d);
            return t.substr(0, 4) + t.substr(5, 2) + t.substr(8, 2);
        };
        ics += "BEGIN:VEVENT\r\nUID:ev-" + std::to_string(i) +
               "\r\nDTSTART;VALUE=DATE:" + compact(in) + "\r\nDTEND;VALUE=DATE:" + compact(out) +
               "\r\nSUMMARY:Ospite " + std::to_string(i) + "\r\nEND:VEVENT\r\n";
    }
    ics += "END:VCALENDAR\r\n";
    const fs::path file = write("cal.ics", ics);
    FileImportResult first = channel_import_ical(s, file, "Mare");
    ASSERT_TRUE(first.ok) << first.notice.text;
    EXPECT_EQ(first.count, events);
    EXPECT_EQ(committed_rows(), events);
    EXPECT_FALSE(s.in_write());
    const auto stored = s.all("SELECT * FROM bookings ORDER BY id");
    FileImportResult again = channel_import_ical(s, file, "Mare");
    ASSERT_TRUE(again.ok) << again.notice.text;
    EXPECT_EQ(again.count, 0);
    const auto after = s.all("SELECT * FROM bookings ORDER BY id");
    ASSERT_EQ(after.size(), stored.size());
    for (std::size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i].values(), stored[i].values()) << i;
}

}  // namespace
}  // namespace rr
