// The occupancy of a load that keeps only the counted stays, against the
// occupancy of the full records, bit for bit, over many periods and choices.
#include "model/occupancy_load.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "model/calc.h"
#include "model/occupancy.h"
#include "model_fixture.h"

namespace rr {
namespace {

const Date TODAY{2024, 6, 15};

std::string iso(std::int64_t serial) {
    const Date d = date_of_serial(serial);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buf;
}

void fill(test::ModelDb& db) {
    std::vector<std::int64_t> pids = {
        db.property("A", {{"city_tax_pppn", 2.5}, {"tax_max_nights", 5}}),
        db.property("B", {{"city_tax_pppn", 1.0}}), db.property("C", {}, false),
        // One name for two apartments: both counted, each on its own line.
        db.property("B", {}, false)};
    const std::int64_t gone = db.property("Venduto", {}, false);
    const char* statuses[] = {"", "Cancelled", "pending", "TRASH", "declined"};
    const char* odd_dates[] = {"", "x", "2024-02-30", "05/01/2024", "2024-1-9", "31/12/2023"};
    const std::int64_t start = Date{2022, 11, 20}.serial();
    for (int i = 0; i < 420; ++i) {
        std::int64_t pid = pids[static_cast<std::size_t>(i) % pids.size()];
        if (i % 19 == 0) pid = gone;
        if (i % 29 == 0) pid = 999;  // never existed
        const std::int64_t in = start + (i * 37) % 900;
        const std::int64_t nights = (i * 13) % 41 - (i % 31 == 0 ? 3 : 0);  // some not after
        std::string checkin = iso(in), checkout = iso(in + nights);
        if (i % 17 == 0) checkin = odd_dates[(i / 17) % 6];
        if (i % 23 == 0) checkout = odd_dates[(i / 23) % 6];
        test::Cols c = {{"platform", i % 2 ? "Airbnb" : "Booking"},
                        {"gross", 80.3 + i * 7.1},
                        {"checkin", checkin},
                        {"checkout", checkout},
                        {"adults_taxable", i % 4},
                        {"minors_taxable", i % 5 == 0 ? 1 : 0},
                        {"minors_exempt", i % 3},
                        {"guests", 1 + i % 3},
                        {"city_tax", i % 6 ? 0.0 : 9.5},
                        {"external_status", statuses[i % 11 == 0 ? 1 + (i / 11) % 4 : 0]}};
        // Calendar events, owners' blocks, other currencies, some edited by hand.
        if (i % 9 == 0) c.push_back({"external_source", "iCal"});
        if (i % 14 == 0) {
            c.push_back({"external_source", "Hostaway"});
            c.push_back({"guest", OWNER_BLOCK_GUEST});
        } else if (i % 7 == 0) {
            c.push_back({"external_source", "Smoobu"});
        }
        if (i % 13 == 0) c.push_back({"currency", "USD"});
        if (i % 10 == 0) c.push_back({"manual_override", 1});
        const std::int64_t id = db.booking(pid, c);
        if (i % 27 == 0)
            db.store().run("UPDATE bookings SET property_id = NULL WHERE id = ?",
                           {Value(static_cast<long long>(id))});
    }
    db.store().run("DELETE FROM properties WHERE id = ?", {Value(static_cast<long long>(gone))});
}

TEST(OccupancyLoad, FiguresOfEveryPeriodAreThoseOfTheRecordsBitForBit) {
    test::ModelDb db;
    fill(db);
    const Snapshot whole = Snapshot::load(db.store(), TODAY);
    const Snapshot lean = Snapshot::load(db.store(), TODAY, Snapshot::Records::lean);
    int with_nights = 0;
    for (const char* prop : {ALL, "A", "C", "Venduto", "Z"}) {
        for (const char* month : {"Tutti", "1", "2", "6", "12"}) {
            for (const char* year : {"", "2022", "2023", "2024", "2025", "1999", "abc"}) {
                const PeriodFilter f{prop, month, year};
                const OccupancyLoad load = load_occupancy(db.store(), f, TODAY);
                EXPECT_TRUE(load.heads.bookings.empty());
                const std::string expected = to_json(occupancy(whole, f)).dump();
                EXPECT_EQ(to_json(occupancy(load, f)).dump(), expected)
                    << prop << " " << month << " " << year;
                EXPECT_EQ(to_json(occupancy(lean, f)).dump(), expected);
                if (occupancy(whole, f).total.nights_sold > 0) ++with_nights;
            }
        }
    }
    EXPECT_GT(with_nights, 50);  // the comparison is of figures, not of empty reports
}

TEST(OccupancyLoad, KeepsOnlyTheStaysThePeriodCanUse) {
    test::ModelDb db;
    const std::int64_t a = db.property("A", {}, false);
    const std::int64_t b = db.property("B", {}, false);
    auto stay = [&](std::int64_t pid, const char* in, const char* out, test::Cols more = {}) {
        more.push_back({"checkin", in});
        more.push_back({"checkout", out});
        more.push_back({"gross", 100});
        return db.booking(pid, more);
    };
    stay(a, "2024-02-27", "2024-03-02");  // crosses into March
    stay(a, "2024-03-31", "2024-04-01");  // last night of March
    stay(a, "2024-04-01", "2024-04-03");  // after March
    stay(b, "2024-03-10", "2024-03-12");  // another apartment
    stay(a, "2024-03-05", "2024-03-05");  // no night
    stay(a, "2024-03-05", "2024-03-07", {{"external_status", "Cancelled"}});
    stay(a, "2024-03-05", "2024-03-07", {{"external_source", "iCal"}});
    stay(a, "2024-03-05", "2024-03-07",
         {{"external_source", "Lodgify"}, {"guest", OWNER_BLOCK_GUEST}});
    const OccupancyLoad march = load_occupancy(db.store(), {"A", "3", "2024"}, TODAY);
    ASSERT_EQ(march.stays.size(), 2u);
    EXPECT_EQ(march.stays[0].checkin, (Date{2024, 2, 27}.serial()));
    EXPECT_EQ(march.stays[1].checkout, (Date{2024, 4, 1}.serial()));
    EXPECT_EQ(load_occupancy(db.store(), {ALL, "Tutti", ""}, TODAY).stays.size(), 4u);
    // The calendar event edited by hand counts.
    db.store().run("UPDATE bookings SET manual_override = 1 WHERE external_source = 'iCal'");
    EXPECT_EQ(load_occupancy(db.store(), {"A", "3", "2024"}, TODAY).stays.size(), 3u);
}

}  // namespace
}  // namespace rr
