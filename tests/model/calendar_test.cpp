#include "model/calendar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/numbers.h"
#include "model/model_fixture.h"
#include "model/overlaps.h"
#include "model/snapshot.h"

namespace rr {
namespace {

using test::ModelDb;

std::int64_t day(const char* iso) { return parse_date(iso)->serial(); }

class CalendarTest : public ::testing::Test {
  protected:
    std::int64_t stay(std::int64_t pid, const std::string& in, const std::string& out,
                      const std::string& guest = "Ospite", const std::string& platform = "Booking",
                      const std::string& source = "Lodgify", const std::string& status = "") {
        return db.booking(pid, {{"guest", guest},
                                {"platform", platform},
                                {"checkin", in},
                                {"checkout", out},
                                {"gross", 100.0},
                                {"external_source", source},
                                {"external_id", source.empty() ? "" : "x" + guest + in},
                                {"external_status", status}});
    }
    void load() {
        snap = Snapshot::load(db.store(), parse_date("2024-02-15"));
        index = CalendarIndex::build(snap);
    }
    std::vector<int> every_row() const {
        std::vector<int> r;
        for (std::size_t i = 0; i < index.rows().size(); ++i) r.push_back(static_cast<int>(i));
        return r;
    }
    std::int64_t id_of(const CalendarBar& b) const { return snap.bookings[b.pos].id; }

    ModelDb db;
    Snapshot snap;
    CalendarIndex index;
};

TEST(CalendarMonths, RangesTitlesAndSteps) {
    struct Case {
        int year, month, count;
        const char* first;
        int days;
        const char* title;
    } cases[] = {
        {2024, 2, 1, "2024-02-01", 29, "Febbraio 2024"},
        {2023, 2, 1, "2023-02-01", 28, "Febbraio 2023"},
        {2023, 12, 3, "2023-12-01", 91, "Dicembre 2023 \u2013 Febbraio 2024"},
        {2026, 11, 3, "2026-11-01", 92, "Novembre 2026 \u2013 Gennaio 2027"},
    };
    for (const Case& c : cases) {
        CalendarRange r = calendar_months(c.year, c.month, c.count);
        EXPECT_EQ(r.first, day(c.first)) << c.title;
        EXPECT_EQ(r.days, c.days) << c.title;
        EXPECT_EQ(calendar_title(c.year, c.month, c.count), c.title);
    }
    EXPECT_EQ(step_month(2026, 12, 1), (std::pair{2027, 1}));
    EXPECT_EQ(step_month(2027, 1, -1), (std::pair{2026, 12}));
    EXPECT_EQ(step_month(2026, 3, -15), (std::pair{2024, 12}));
    EXPECT_EQ(date_of_serial(day("2024-02-29")), (Date{2024, 2, 29}));
    EXPECT_EQ(date_of_serial(day("1969-12-31")), (Date{1969, 12, 31}));
    EXPECT_EQ(weekday(day("2026-12-21")), 0);  // a Monday
    EXPECT_EQ(weekday(day("2024-03-03")), 6);
    EXPECT_STREQ(weekday_letter(day("2026-12-24")), "G");
}

TEST(CalendarColours, PlatformFirstThenManualByMissingSource) {
    struct Case {
        const char* platform;
        const char* source;
        StayColour colour;
    } cases[] = {
        {"booking.com", "Lodgify", StayColour::booking},
        {"Airbnb via Booking", "CSV", StayColour::booking},
        {"AIRBNB", "iCal", StayColour::airbnb},
        {"Vrbo", "Smoobu", StayColour::vrbo_expedia},
        {"HomeAway", "Lodgify", StayColour::vrbo_expedia},
        {"Expedia", "Beds24", StayColour::vrbo_expedia},
        {"Diretto", "Lodgify", StayColour::other},
        {"", "Guesty", StayColour::other},
        {"Booking", "", StayColour::booking},
        {"Airbnb", "  ", StayColour::airbnb},
        {"Diretta", "", StayColour::manual},
        {"", " ", StayColour::manual},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stay_colour(c.platform, c.source), c.colour) << c.platform << "/" << c.source;
}

// February 2024 (29 days): each stay's bar in half-days from 1 February,
// with the cuts at the edges of the range.
TEST_F(CalendarTest, BarsInHalfDaysClippedAtTheEdgesOfALeapFebruary) {
    const std::int64_t a = db.property("A");
    const std::int64_t b = db.property("B");
    struct Case {
        std::int64_t pid;
        const char* in;
        const char* out;
        bool shown;
        int x0, x1;
        bool cut_left, cut_right;
    } cases[] = {
        {a, "2024-02-10", "2024-02-13", true, 19, 25, false, false},
        // Turnover on the 8th: the leaving guest's half, then the arriving one's.
        {a, "2024-02-05", "2024-02-08", true, 9, 15, false, false},
        {a, "08/02/2024", "2024-02-10", true, 15, 19, false, false},
        // Across the start of the range, and leaving on its first day.
        {b, "2024-01-28", "2024-02-03", true, 0, 5, true, false},
        {b, "2024-01-25", "2024-02-01", true, 0, 1, true, false},
        // Across its end, and arriving on its last day (the 29th).
        {a, "2024-02-28", "2024-03-04", true, 55, 58, false, true},
        {b, "2024-02-29", "2024-03-02", true, 57, 58, false, true},
        // Longer than the whole view.
        {b, "2023-12-15", "2024-03-20", true, 0, 58, true, true},
        // Outside it.
        {a, "2024-01-20", "2024-01-31", false, 0, 0, false, false},
        {a, "2024-03-01", "2024-03-05", false, 0, 0, false, false},
    };
    // The long stay is the first of B by check-in, so the rows' lookup must
    // reach back to it from the range's start.
    std::vector<std::int64_t> ids;
    for (const Case& c : cases) ids.push_back(stay(c.pid, c.in, c.out));
    load();
    const CalendarRange feb = calendar_months(2024, 2, 1);
    ASSERT_EQ(feb.days, 29);
    const auto bars = calendar_bars(index, snap, every_row(), feb, OverlapTest());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        auto it = std::find_if(bars.begin(), bars.end(),
                               [&](const CalendarBar& bar) { return id_of(bar) == ids[i]; });
        ASSERT_EQ(it != bars.end(), c.shown) << c.in << " " << c.out;
        if (!c.shown) continue;
        EXPECT_EQ(it->row, c.pid == a ? 0 : 1) << c.in;
        EXPECT_EQ(it->x0, c.x0) << c.in;
        EXPECT_EQ(it->x1, c.x1) << c.in;
        EXPECT_EQ(it->cut_left, c.cut_left) << c.in;
        EXPECT_EQ(it->cut_right, c.cut_right) << c.in;
    }
    // Row by row, by check-in.
    for (std::size_t i = 1; i < bars.size(); ++i) {
        ASSERT_LE(bars[i - 1].row, bars[i].row);
        if (bars[i - 1].row == bars[i].row) {
            EXPECT_LE(bars[i - 1].x0, bars[i].x0);
        }
    }
    // The turnover day's two halves belong to the two guests.
    const CalendarBar* leaving = bar_at(bars, 0, 14.5);
    const CalendarBar* arriving = bar_at(bars, 0, 15.5);
    ASSERT_TRUE(leaving && arriving);
    EXPECT_EQ(id_of(*leaving), ids[1]);
    EXPECT_EQ(id_of(*arriving), ids[2]);
    EXPECT_EQ(bar_at(bars, 0, 2.0), nullptr);  // 2 February, free in A

    // The same stays over three months starting in December.
    const CalendarRange q = calendar_months(2023, 12, 3);
    const auto wide = calendar_bars(index, snap, every_row(), q, OverlapTest());
    auto long_bar = std::find_if(wide.begin(), wide.end(),
                                 [&](const CalendarBar& bar) { return id_of(bar) == ids[7]; });
    ASSERT_NE(long_bar, wide.end());
    EXPECT_EQ(long_bar->x0, 2 * 14 + 1);
    EXPECT_FALSE(long_bar->cut_left);
    EXPECT_EQ(long_bar->x1, 2 * 91);
    EXPECT_TRUE(long_bar->cut_right);
    EXPECT_EQ(wide.size(), std::size(cases) - 1);  // all but the one arriving in March
}

TEST_F(CalendarTest, OnlyCountedStaysAreDrawn) {
    const std::int64_t a = db.property("A");
    const std::int64_t gone = db.property("Demolito");
    const std::int64_t kept = stay(a, "2024-02-02", "2024-02-04");
    stay(a, "2024-02-05", "2024-02-07", "Annullata", "Airbnb", "Lodgify", "CANCELLED");
    stay(a, "2024-02-05", "2024-02-07", "Cestino", "Airbnb", "Lodgify", "trash");
    stay(a, "2024-02-08", "2024-02-08", "Zero notti");
    stay(a, "2024-02-12", "2024-02-10", "Al contrario");
    stay(a, "2024-02-31", "2024-03-02", "Data impossibile");
    stay(a, "prossima settimana", "2024-03-02", "Illeggibile");
    stay(gone, "2024-02-02", "2024-02-04", "Senza appartamento");
    db.store().run("DELETE FROM properties WHERE id = ?", {gone});
    load();
    ASSERT_EQ(index.rows().size(), 1u);
    const auto bars =
        calendar_bars(index, snap, every_row(), calendar_months(2024, 2, 1), OverlapTest());
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(id_of(bars[0]), kept);
}

TEST_F(CalendarTest, OccupancyCountsApartmentsWithANightOnEachDay) {
    const std::int64_t a = db.property("A");
    const std::int64_t b = db.property("B");
    stay(a, "2024-01-30", "2024-02-03");  // nights of the 1st and 2nd in view
    stay(a, "2024-02-02", "2024-02-04");  // overlaps A's first: the 2nd counts once
    stay(b, "2024-02-03", "2024-02-04");
    stay(b, "2024-02-28", "2024-03-03");  // the 28th and 29th
    load();
    const CalendarRange feb = calendar_months(2024, 2, 1);
    std::vector<int> want(29, 0);
    want[0] = 1;
    want[1] = 1;
    want[2] = 2;
    want[27] = 1;
    want[28] = 1;
    EXPECT_EQ(calendar_occupancy(index, every_row(), feb), want);
    // Narrowed to B alone.
    std::vector<int> only_b(29, 0);
    only_b[2] = 1;
    only_b[27] = 1;
    only_b[28] = 1;
    EXPECT_EQ(calendar_occupancy(index, {index.row_of(b)}, feb), only_b);
}

TEST_F(CalendarTest, OverlapsAreMarkedThroughTheGivenTest) {
    const std::int64_t a = db.property("A");
    const std::int64_t b = db.property("B");
    const std::int64_t first = stay(a, "2024-02-01", "2024-02-10", "Lunga");
    const std::int64_t second = stay(a, "2024-02-08", "2024-02-09", "Dentro");
    const std::int64_t turnover = stay(a, "2024-02-10", "2024-02-12", "Cambio");
    const std::int64_t other_flat = stay(b, "2024-02-08", "2024-02-09", "Altra casa");
    stay(a, "2024-02-09", "2024-02-11", "Annullata", "Booking", "Lodgify", "declined");
    load();
    // The snapshot's pairs still to be checked, as the tab gives them.
    const auto bars =
        calendar_bars(index, snap, every_row(), calendar_months(2024, 2, 1),
                      [&](std::int64_t id) { return snap.overlaps().in_open_pair(id); });
    std::vector<std::int64_t> red, plain;
    for (const CalendarBar& bar : bars) (bar.overlap ? red : plain).push_back(id_of(bar));
    EXPECT_EQ(red, (std::vector<std::int64_t>{first, second}));
    EXPECT_EQ(plain, (std::vector<std::int64_t>{turnover, other_flat}));
    // The colliding pair takes two lanes of its row; the turnover and the
    // other apartment's stay keep the whole height.
    for (const CalendarBar& bar : bars) {
        const std::int64_t id = id_of(bar);
        EXPECT_EQ(bar.lanes, id == first || id == second ? 2 : 1) << id;
        EXPECT_EQ(bar.lane, id == second ? 1 : 0) << id;
    }
    // Without a test nothing is red.
    for (const CalendarBar& bar :
         calendar_bars(index, snap, every_row(), calendar_months(2024, 2, 1), OverlapTest()))
        EXPECT_FALSE(bar.overlap);
}

TEST_F(CalendarTest, TooltipGivesGuestPlatformSourceDatesNightsAndAmounts) {
    const std::int64_t a = db.property("A");
    db.booking(a, {{"guest", "Maria Rossi"},
                   {"platform", "Airbnb"},
                   {"checkin", "10/02/2024"},
                   {"checkout", "2024-02-13"},
                   {"gross", 1234567.891},
                   {"external_source", ""}});
    load();
    const BookingRec& b = snap.bookings.front();
    const std::string want =
        "Ospite: Maria Rossi\nPiattaforma: Airbnb\nFonte: Inserita a mano\n"
        "Check-in: 10/02/2024\nCheck-out: 2024-02-13\nNotti: 3\n"
        "Lordo: 1234567,89 \u20ac\nNetto: " +
        euro(b.figures.net);
    EXPECT_EQ(stay_tooltip(b), want);
    EXPECT_NE(b.figures.net, b.figures.gross);
}

}  // namespace
}  // namespace rr
