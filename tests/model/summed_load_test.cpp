// The totals of a load that adds the bookings up while reading them, against
// the totals of the records, bit for bit, on bookings of every kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "model/totals.h"
#include "model_fixture.h"
#include "store/booking_columns.h"
#include "store/schema.h"

namespace rr {
namespace {

const Date TODAY{2024, 6, 15};

void fill(test::ModelDb& db) {
    std::vector<std::int64_t> pids = {
        db.property("A", {{"pm_mode", "percentage_fixed_monthly"}, {"pm_fixed_monthly", 90}}),
        db.property("B", {{"pm", 17.5}, {"cleaning", 35}}), db.property("C", {}, false)};
    db.contract(pids[0], "2024-03-01", "");
    const char* dates[] = {"2023-01-05", "",           "05/01/2024", "2024-02-30", "2024-1-9",
                           "2024-12-31", "31/12/2023", "x",          "2025-06-01", "2024-06-15"};
    const char* statuses[] = {"", "Cancelled", "pending", "TRASH"};
    const char* platforms[] = {"Airbnb", "Booking", "Diretto", ""};
    for (int i = 0; i < 160; ++i) {
        const std::int64_t pid = i % 7 == 0 ? 999 : pids[static_cast<std::size_t>(i) % 3];
        test::Cols c = {{"platform", platforms[i % 4]},
                        {"gross", 100.1 + i * 3.7},
                        {"extra", i % 3 ? 0.0 : 12.3},
                        {"checkin", dates[(i * 7) % 10]},
                        {"checkout", dates[(i * 7 + 3) % 10]},
                        {"adults_taxable", i % 4},
                        {"minors_exempt", i % 3},
                        {"city_tax", i % 5 ? 0.0 : 4.5},
                        {"external_status", statuses[i % 13 == 0 ? 1 : (i % 17 == 0 ? 3 : 0)]}};
        // Calendar events, stays in another currency, unplaced channel stays.
        if (i % 9 == 0) c.push_back({"external_source", "iCal"});
        if (i % 11 == 0) c.push_back({"currency", "USD"});
        if (i % 10 == 0) c.push_back({"manual_override", 1});
        if (i % 8 == 0) c.push_back({"manual_pm", 20});
        const std::int64_t id = db.booking(pid, c);
        if (i % 23 == 0)
            db.store().run(
                "UPDATE bookings SET property_id = NULL, external_source = 'Hostaway' "
                "WHERE id = ?",
                {Value(static_cast<long long>(id))});
        Value expense_pid;  // a general expense every fifth
        if (i % 5 != 0) expense_pid = Value(pids[static_cast<std::size_t>(i) % 3]);
        db.expense(expense_pid, dates[(i * 3) % 10], 1.25 + i, i % 2 ? "pm" : "owner");
    }
}

TEST(SummedLoad, TotalsOfEveryPeriodAreThoseOfTheRecordsBitForBit) {
    test::ModelDb db;
    fill(db);
    const Snapshot whole = Snapshot::load(db.store(), TODAY);
    for (const char* prop : {ALL, "A", "B", "C", "Z"}) {
        for (const char* month : {"Tutti", "1", "6", "12"}) {
            for (const char* year : {"", "2024", "2023", "1999"}) {
                const PeriodFilter f{prop, month, year};
                const Snapshot summed = Snapshot::load_sums(
                    db.store(),
                    [&](const Snapshot& heads) {
                        const ResolvedPeriod p = resolve(heads, f);
                        return RecordPeriod{p.property, p.year, p.month};
                    },
                    TODAY);
                EXPECT_TRUE(summed.bookings.empty());
                // Every bit, not nearly: the figures are added in the same order.
                EXPECT_EQ(to_json(totals(summed, f)).dump(), to_json(totals(whole, f)).dump())
                    << prop << " " << month << " " << year;
            }
        }
    }
}

TEST(SummedLoad, AskedForAnotherPeriodItRefusesInsteadOfAnsweringWrong) {
    test::ModelDb db;
    fill(db);
    const Snapshot summed = Snapshot::load_sums(
        db.store(), [](const Snapshot&) { return RecordPeriod{}; }, TODAY);
    EXPECT_NO_THROW(totals(summed, PeriodFilter{}));
    EXPECT_THROW(totals(summed, PeriodFilter{ALL, "6", "2024"}), std::logic_error);
}

TEST(BookingColumns, EveryNamedColumnIsOneOfTheSchemasBookings) {
    const auto& tables = schema_columns();
    auto it = std::find_if(tables.begin(), tables.end(),
                           [](const auto& t) { return t.first == "bookings"; });
    ASSERT_NE(it, tables.end());
    for (const char* name : booking_col::ALL)
        EXPECT_NE(std::find(it->second.begin(), it->second.end(), name), it->second.end()) << name;
}

TEST(Cursor, ColumnsByTheirNamesInTheSelectList) {
    test::ModelDb db;
    int rows = 0;
    db.store().each("SELECT 1 AS one, 'x' AS two, NULL", {}, [&](const Cursor& c) {
        ++rows;
        EXPECT_EQ(c.column("one"), 0);
        EXPECT_EQ(c.column("two"), 1);
        EXPECT_EQ(c.column("three"), -1);
        EXPECT_EQ(c.column("ONE"), -1);  // as written, not folded
    });
    EXPECT_EQ(rows, 1);
}

}  // namespace
}  // namespace rr
