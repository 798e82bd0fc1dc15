#include "model/occupancy.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/numbers.h"
#include "model/dashboard_rows.h"
#include "model/model_fixture.h"
#include "model/settings.h"
#include "model/snapshot.h"
#include "model/totals.h"
#include "store/store.h"

namespace rr {
namespace {

using test::Cols;
using test::ModelDb;

struct B {
    const char* apartment;  // "A", "B", or "gone" for an apartment that no longer exists
    Value checkin;
    Value checkout;
    double gross = 0;
    double city_tax = 0;  // 0: the apartment's rate, which is 0 here
    Value status = Value();
};

struct Want {
    std::int64_t days;
    std::int64_t apartments;
    std::int64_t available;
    std::int64_t sold;
    double revenue;
    std::optional<double> occupancy;
    std::optional<double> adr;
    std::optional<double> revpar;
};

struct Case {
    const char* name;
    std::vector<B> bookings;
    PeriodFilter filter;
    Want want;
};

constexpr double EPS = 1e-9;

void expect_optional(std::optional<double> got, std::optional<double> want, const char* what,
                     const char* name) {
    ASSERT_EQ(got.has_value(), want.has_value()) << name << ": " << what;
    if (want) {
        EXPECT_NEAR(*got, *want, EPS) << name << ": " << what;
    }
}

// Two apartments without a city-tax rate, so the base is the gross unless a
// booking says otherwise; the booking apartment "gone" is deleted after.
OccupancyReport report_of(const std::vector<B>& bookings, const PeriodFilter& f) {
    ModelDb db;
    const std::int64_t a = db.property("A", {{"city_tax_pppn", 0}});
    const std::int64_t b = db.property("B", {{"city_tax_pppn", 0}});
    const std::int64_t gone = db.property("gone", {{"city_tax_pppn", 0}});
    for (const B& x : bookings) {
        const std::string ap = x.apartment;
        db.booking(ap == "A"   ? a
                   : ap == "B" ? b
                               : gone,
                   {{"checkin", x.checkin},
                    {"checkout", x.checkout},
                    {"gross", x.gross},
                    {"city_tax", x.city_tax},
                    {"adults_taxable", 2},
                    {"external_status", x.status}});
    }
    db.store().run("DELETE FROM properties WHERE id = ?", {gone});
    return occupancy(Snapshot::load(db.store()), f);
}

TEST(Occupancy, HandComputedPeriods) {
    const std::vector<Case> cases = {
        {"a 31-day month, two apartments",
         {{"A", "2024-03-10", "2024-03-15", 500}},
         {ALL, "3", "2024"},
         {31, 2, 62, 5, 500, 5.0 / 62, 100, 500.0 / 62}},
        {"February of a leap year, the stay running into March",
         {{"A", "2024-02-20", "2024-03-02", 1100}},
         {"A", "2", "2024"},
         {29, 1, 29, 10, 1000, 10.0 / 29, 100, 1000.0 / 29}},
        {"February of a common year",
         {{"A", "2023-02-27", "01/03/2023", 300}},
         {"A", "2", "2023"},
         {28, 1, 28, 2, 300, 2.0 / 28, 150, 300.0 / 28}},
        {"a stay across a month end: its January nights",
         {{"A", "2024-01-30", "2024-02-03", 400}},
         {"A", "1", "2024"},
         {31, 1, 31, 2, 200, 2.0 / 31, 100, 200.0 / 31}},
        {"a stay across a month end: its February nights",
         {{"A", "2024-01-30", "2024-02-03", 400}},
         {"A", "2", "2024"},
         {29, 1, 29, 2, 200, 2.0 / 29, 100, 200.0 / 29}},
        {"a stay across a year end: the later year holds one night",
         {{"A", "2023-12-31", "2024-01-02", 90}},
         {"A", ALL_MONTHS, "2024"},
         {366, 1, 366, 1, 45, 1.0 / 366, 45, 45.0 / 366}},
        {"two overlapping stays count their shared nights once",
         {{"A", "2024-03-01", "2024-03-06", 500}, {"A", "2024-03-04", "2024-03-08", 800}},
         {"A", "3", "2024"},
         {31, 1, 31, 7, 1300, 7.0 / 31, 1300.0 / 7, 1300.0 / 31}},
        {"a stay inside a longer one adds no night",
         {{"A", "2024-03-01", "2024-03-21", 2000}, {"A", "2024-03-05", "2024-03-07", 100}},
         {"A", "3", "2024"},
         {31, 1, 31, 20, 2100, 20.0 / 31, 105, 2100.0 / 31}},
        {"back to back stays share no night",
         {{"A", "2024-03-01", "2024-03-05", 400}, {"A", "2024-03-05", "2024-03-09", 400}},
         {"A", "3", "2024"},
         {31, 1, 31, 8, 800, 8.0 / 31, 100, 800.0 / 31}},
        {"the same night in two apartments is two nights",
         {{"A", "2024-03-01", "2024-03-03", 200}, {"B", "2024-03-01", "2024-03-03", 300}},
         {ALL, "3", "2024"},
         {31, 2, 62, 4, 500, 4.0 / 62, 125, 500.0 / 62}},
        {"a period with no bookings",
         {{"A", "2023-03-01", "2023-03-05", 400}},
         {ALL, "3", "2024"},
         {31, 2, 62, 0, 0, 0.0, std::nullopt, 0.0}},
        {"every year with bookings in two years only",
         {{"A", "2022-06-01", "2022-06-03", 200}, {"B", "2024-12-30", "2025-01-01", 100}},
         {ALL, ALL_MONTHS, ""},
         {365 + 365 + 366, 2, 2 * 1096, 4, 300, 4.0 / 2192, 75, 300.0 / 2192}},
        {"every year, one month: that month of each year",
         {{"A", "2022-06-01", "2022-06-03", 200}, {"B", "2024-12-30", "2025-01-01", 100}},
         {ALL, "2", ""},
         {28 + 28 + 29, 2, 170, 0, 0, 0.0, std::nullopt, 0.0}},
        {"every year of one apartment: its own years",
         {{"A", "2022-06-01", "2022-06-03", 200}, {"B", "2024-12-30", "2025-01-01", 100}},
         {"B", ALL_MONTHS, ""},
         {366, 1, 366, 2, 100, 2.0 / 366, 50, 100.0 / 366}},
        {"every year without a counted booking has no days",
         {{"A", "2024-03-01", "2024-03-05", 400, 0, "cancelled"}},
         {ALL, ALL_MONTHS, ""},
         {0, 2, 0, 0, 0, std::nullopt, std::nullopt, std::nullopt}},
        {"a city tax above the gross leaves no revenue",
         {{"A", "2024-03-01", "2024-03-03", 100, 150}},
         {"A", "3", "2024"},
         {31, 1, 31, 2, 0, 2.0 / 31, 0.0, 0.0}},
        {"the city tax is taken from the gross before spreading",
         {{"A", "2024-03-30", "2024-04-03", 440, 40}},
         {"A", "3", "2024"},
         {31, 1, 31, 2, 200, 2.0 / 31, 100, 200.0 / 31}},
        {"bookings that count in no figure",
         {{"A", "2024-03-01", "2024-03-03", 100, 0, "Cancelled"},
          {"A", "2024-03-05", "", 100},
          {"A", "not a date", "2024-03-09", 100},
          {"A", "2024-03-12", "2024-03-12", 100},
          {"A", "2024-03-15", "2024-03-13", 100},
          {"gone", "2024-03-01", "2024-03-20", 100}},
         {ALL, "3", "2024"},
         {31, 2, 62, 0, 0, 0.0, std::nullopt, 0.0}},
        {"a stay running over the whole period and beyond",
         {{"A", "2024-02-25", "2024-04-05", 4000}},
         {"A", "3", "2024"},
         {31, 1, 31, 31, 3100, 1.0, 100, 100}},
    };
    for (const Case& c : cases) {
        const OccupancyReport r = report_of(c.bookings, c.filter);
        EXPECT_EQ(r.days, c.want.days) << c.name;
        EXPECT_EQ(r.apartments, c.want.apartments) << c.name;
        EXPECT_EQ(r.total.nights_available, c.want.available) << c.name;
        EXPECT_EQ(r.total.nights_sold, c.want.sold) << c.name;
        EXPECT_NEAR(r.total.room_revenue, c.want.revenue, EPS) << c.name;
        expect_optional(r.total.occupancy(), c.want.occupancy, "occupancy", c.name);
        expect_optional(r.total.adr(), c.want.adr, "adr", c.name);
        expect_optional(r.total.revpar(), c.want.revpar, "revpar", c.name);
        // The apartments add up to the whole.
        std::int64_t available = 0, sold = 0;
        double revenue = 0;
        for (const PropertyOccupancy& p : r.properties) {
            available += p.figures.nights_available;
            sold += p.figures.nights_sold;
            revenue += p.figures.room_revenue;
        }
        EXPECT_EQ(r.properties.size(), static_cast<std::size_t>(c.want.apartments)) << c.name;
        EXPECT_EQ(available, c.want.available) << c.name;
        EXPECT_EQ(sold, c.want.sold) << c.name;
        EXPECT_NEAR(revenue, c.want.revenue, EPS) << c.name;
    }
}

// Against a night-by-night count: random stays of three apartments (long
// ones across years and word edges of the day count included), every kind
// of period.
TEST(Occupancy, AgreesWithCountingNightByNight) {
    ModelDb db;
    std::vector<std::int64_t> ids;
    for (const char* n : {"A", "B", "C"}) ids.push_back(db.property(n, {{"city_tax_pppn", 0}}));
    std::mt19937 rng(7);
    struct Stay {
        std::int64_t pid;
        Date in, out;
        double gross;
    };
    std::vector<Stay> stays;
    for (int i = 0; i < 150; ++i) {
        const std::int64_t pid = ids[rng() % 2];  // C keeps no stay
        const Date in = add_days(Date{2021, 11, 1}, static_cast<std::int64_t>(rng() % 900));
        const std::int64_t len = i % 25 == 0 ? 200 + rng() % 400 : 1 + rng() % 12;
        const Date out = add_days(in, len);
        const double gross = 10.0 * static_cast<double>(1 + rng() % 90);
        stays.push_back({pid, in, out, gross});
        db.booking(pid, {{"checkin", iso_date(in)}, {"checkout", iso_date(out)}, {"gross", gross}});
    }
    const Snapshot snap = Snapshot::load(db.store());
    int first_year = 9999, last_year = 0;
    for (const Stay& st : stays) {
        first_year = std::min(first_year, st.in.year);
        last_year = std::max(last_year, add_days(st.out, -1).year);
    }
    for (const char* prop : {ALL, "A", "C"})
        for (const char* month : {ALL_MONTHS, "1", "2", "12"})
            for (const char* year : {"", "2022", "2023", "2020"}) {
                const PeriodFilter f{prop, month, year};
                const OccupancyReport r = occupancy(snap, f);
                const std::optional<std::int64_t> only = prop_id(snap.prop_map, prop);
                int y0 = first_year, y1 = last_year;
                if (*year) y0 = y1 = std::stoi(year);
                if (!*year && only && *only == ids[2]) y1 = y0 - 1;  // C: no year at all
                auto in_period = [&](const Date& d) {
                    return d.year >= y0 && d.year <= y1 &&
                           (std::string(month) == ALL_MONTHS || d.month == std::stoi(month));
                };
                std::set<std::pair<std::int64_t, std::int64_t>> nights;
                double revenue = 0;
                for (const Stay& st : stays) {
                    if (only && st.pid != *only) continue;
                    int inside = 0;
                    for (Date d = st.in; d < st.out; d = add_days(d, 1))
                        if (in_period(d)) {
                            ++inside;
                            nights.insert({st.pid, d.serial()});
                        }
                    revenue +=
                        st.gross * inside / static_cast<double>(st.out.serial() - st.in.serial());
                }
                std::int64_t days = 0;
                for (int y = y0; y <= y1; ++y)
                    for (int m = 1; m <= 12; ++m)
                        if (std::string(month) == ALL_MONTHS || m == std::stoi(month))
                            days += days_in_month(y, m);
                const std::string name = std::string(prop) + " " + month + " " + year;
                EXPECT_EQ(r.days, days) << name;
                EXPECT_EQ(r.total.nights_sold, static_cast<std::int64_t>(nights.size())) << name;
                EXPECT_NEAR(r.total.room_revenue, revenue, 1e-6) << name;
            }
}

TEST(Occupancy, ApartmentsInNameOrderThenIdWithTheirOwnFigures) {
    ModelDb db;
    const std::int64_t z = db.property("Zeta", {{"city_tax_pppn", 0}});
    const std::int64_t a1 = db.property("Alfa", {{"city_tax_pppn", 0}});
    const std::int64_t a2 = db.property("Alfa", {{"city_tax_pppn", 0}});
    db.booking(z, {{"checkin", "2024-05-01"}, {"checkout", "2024-05-11"}, {"gross", 1000}});
    db.booking(a2, {{"checkin", "2024-05-30"}, {"checkout", "2024-06-02"}, {"gross", 300}});
    const Snapshot snap = Snapshot::load(db.store());
    const OccupancyReport r = occupancy(snap, PeriodFilter{ALL, "5", "2024"});
    ASSERT_EQ(r.properties.size(), 3u);
    EXPECT_EQ(r.properties[0].property_id, a1);
    EXPECT_EQ(r.properties[1].property_id, a2);
    EXPECT_EQ(r.properties[2].property_id, z);
    EXPECT_EQ(*r.properties[0].name, "Alfa");
    EXPECT_EQ(*r.properties[2].name, "Zeta");
    EXPECT_EQ(r.properties[0].figures.nights_sold, 0);
    EXPECT_EQ(r.properties[1].figures.nights_sold, 2);
    EXPECT_NEAR(r.properties[1].figures.room_revenue, 200, EPS);
    EXPECT_EQ(r.properties[2].figures.nights_sold, 10);
    EXPECT_EQ(r.properties[2].figures.nights_available, 31);
    EXPECT_EQ(r.of(z), &r.properties[2]);
    EXPECT_EQ(r.of(12345), nullptr);
    // One apartment's choice holds that apartment alone.
    const OccupancyReport one = occupancy(snap, PeriodFilter{"Zeta", "5", "2024"});
    ASSERT_EQ(one.properties.size(), 1u);
    EXPECT_EQ(one.apartments, 1);
    EXPECT_EQ(one.total.nights_sold, 10);
    EXPECT_EQ(one.total.nights_available, 31);
}

TEST(Occupancy, CalendarEventsNeverEditedCountInNoFigure) {
    ModelDb db;
    const std::int64_t a = db.property("A", {{"city_tax_pppn", 0}});
    db.booking(a, {{"checkin", "2024-03-01"}, {"checkout", "2024-03-05"}, {"gross", 400}});
    db.booking(a, {{"checkin", "2024-03-03"}, {"checkout", "2024-03-10"}, {"gross", 0}});
    db.booking(a, {{"checkin", "2026-01-01"}, {"checkout", "2026-01-10"}, {"gross", 0}});
    Snapshot snap = Snapshot::load(db.store());
    snap.bookings[1].availability_only = true;
    snap.bookings[2].availability_only = true;
    const OccupancyReport r = occupancy(snap, PeriodFilter{ALL, "3", "2024"});
    EXPECT_EQ(r.total.nights_sold, 4);
    EXPECT_NEAR(r.total.room_revenue, 400, EPS);
    // Nor do they stretch every year's span.
    const OccupancyReport all = occupancy(snap, PeriodFilter{ALL, ALL_MONTHS, ""});
    EXPECT_EQ(all.days, 366);
}

TEST(Occupancy, YearsNoDateCanHoldHaveNoDays) {
    ModelDb db;
    const std::int64_t a = db.property("A");
    db.booking(a, {{"checkin", "2024-03-01"}, {"checkout", "2024-03-05"}, {"gross", 400}});
    const Snapshot snap = Snapshot::load(db.store());
    for (const char* y : {"0", "-4", "10000", "99999999999"}) {
        const OccupancyReport r = occupancy(snap, PeriodFilter{ALL, ALL_MONTHS, y});
        EXPECT_EQ(r.days, 0) << y;
        EXPECT_FALSE(r.total.occupancy()) << y;
    }
    EXPECT_EQ(occupancy(snap, PeriodFilter{ALL, "13", "2024"}).days, 0);
}

TEST(Occupancy, TextsOfTheFourFigures) {
    OccupancyFigures f;
    f.nights_available = 1000;
    f.nights_sold = 566;
    f.room_revenue = 1234567.891;
    const auto lines = occupancy_lines(f);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_STREQ(lines[0].title, "Notti vendute");
    EXPECT_EQ(lines[0].text, "566");
    EXPECT_STREQ(lines[1].title, "Occupazione");
    EXPECT_EQ(lines[1].text, "56,6 %");
    EXPECT_STREQ(lines[2].title, "ADR");
    EXPECT_EQ(lines[2].text, euro(1234567.891 / 566));
    EXPECT_STREQ(lines[3].title, "RevPAR");
    EXPECT_EQ(lines[3].text, "1234,57 \xE2\x82\xAC");
    for (const auto& l : lines)
        EXPECT_NE(std::string(l.tooltip).find("mese del check-in"), std::string::npos) << l.title;

    const auto none = occupancy_lines(OccupancyFigures{});
    EXPECT_EQ(none[0].text, "0");
    for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(none[i].text, "\xE2\x80\x94");
    EXPECT_EQ(occupancy_text(1.0), "100,0 %");
    EXPECT_EQ(occupancy_text(0.00049), "0,0 %");
    EXPECT_EQ(occupancy_text(0.9996), "100,0 %");
}

TEST(Occupancy, JsonIsUnroundedWithNullsWhereTheDivisorIsZero) {
    ModelDb db;
    const std::int64_t a = db.property("Casa \"Blu\"", {{"city_tax_pppn", 0}});
    db.property("Vuota", {{"city_tax_pppn", 0}});
    db.booking(a, {{"checkin", "2024-03-01"}, {"checkout", "2024-03-04"}, {"gross", 100}});
    const nlohmann::ordered_json j =
        to_json(occupancy(Snapshot::load(db.store()), PeriodFilter{ALL, "3", "2024"}));
    const nlohmann::ordered_json want = nlohmann::ordered_json::parse(R"({
        "days": 31, "apartments": 2, "nights_available": 62, "nights_sold": 3,
        "room_revenue": 100.0, "occupancy": 0.04838709677419355,
        "adr": 33.333333333333336, "revpar": 1.6129032258064515,
        "properties": [
          {"property": "Casa \"Blu\"", "nights_available": 31, "nights_sold": 3,
           "room_revenue": 100.0, "occupancy": 0.0967741935483871,
           "adr": 33.333333333333336, "revpar": 3.225806451612903},
          {"property": "Vuota", "nights_available": 31, "nights_sold": 0,
           "room_revenue": 0.0, "occupancy": 0.0, "adr": null, "revpar": 0.0}
        ]})");
    EXPECT_EQ(j, want) << j.dump(2);
}

TEST(DashboardOccupancy, CardsForTheDashboardsPeriodAndLastYearsGross) {
    ModelDb db;
    const std::int64_t a = db.property("A", {{"city_tax_pppn", 0}});
    db.booking(a, {{"checkin", "2024-03-30"}, {"checkout", "2024-04-02"}, {"gross", 300}});
    db.booking(a, {{"checkin", "2023-03-10"}, {"checkout", "2023-03-12"}, {"gross", 5000}});
    db.booking(a, {{"checkin", "2023-11-10"}, {"checkout", "2023-11-12"}, {"gross", 70}});
    const Snapshot snap = Snapshot::load(db.store());
    const DashboardView v = dashboard_view(snap, ALL, {PERIOD_MONTH, "4", "2024"});
    ASSERT_EQ(v.occupancy_cards.size(), 4u);
    EXPECT_EQ(v.occupancy.days, 30);
    EXPECT_EQ(v.occupancy_cards[0].text, "1");
    EXPECT_EQ(v.occupancy_cards[1].text, "3,3 %");
    EXPECT_EQ(v.occupancy_cards[2].text, "100,00 \xE2\x82\xAC");
    // The chart's year is 2024: the same months of 2023 beside it, counted
    // by check-in month as the first series is.
    EXPECT_DOUBLE_EQ(v.chart.gross[2], 300);
    EXPECT_DOUBLE_EQ(v.chart.gross[3], 0);
    EXPECT_DOUBLE_EQ(v.chart.gross_last_year[2], 5000);
    EXPECT_DOUBLE_EQ(v.chart.gross_last_year[10], 70);
    EXPECT_DOUBLE_EQ(v.chart.gross_last_year[0], 0);
    // The axis reaches last year's highest month too.
    EXPECT_GE(v.chart.axis_max, 5000);
    EXPECT_STREQ(chart_series_names()[2], "Lordo anno precedente");

    const DashboardView all = dashboard_view(snap, ALL, {PERIOD_TOTAL, "4", "2024"});
    EXPECT_EQ(all.occupancy.days, 365 + 366);
    EXPECT_EQ(all.occupancy.total.nights_sold, 7);
}

}  // namespace
}  // namespace rr
