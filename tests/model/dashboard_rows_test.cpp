#include "model/dashboard_rows.h"

#include <gtest/gtest.h>

#include "base/numbers.h"
#include "model_fixture.h"

namespace rr {
namespace {

using test::Cols;
using test::ModelDb;

const Date TODAY{2025, 6, 15};

Cols plain(double gross, const std::string& checkin) {
    return {{"platform", "Diretto"}, {"gross", gross}, {"checkin", checkin}, {"checkout", ""}};
}

const Cols plain_settings = {{"platform", 0}, {"cedolare", 0}, {"pm", 10}, {"cleaning", 0}};

struct PeriodCase {
    DashboardFields fields;
    std::string month, year;
    std::optional<std::string> set_month, set_year;
    std::string label;  // of the fields after the correction
};

TEST(DashboardPeriod, FiltersCorrectionsAndLabel) {
    const std::vector<PeriodCase> cases = {
        {{PERIOD_TOTAL, "3", "2024"}, ALL_MONTHS, "", {}, {}, "Totale generale"},
        // All time never looks at the fields, readable or not.
        {{PERIOD_TOTAL, "3", "abc"}, ALL_MONTHS, "", {}, {}, "Totale generale"},
        // Not built yet: all time.
        {{"", "", ""}, ALL_MONTHS, "", {}, {}, "Totale generale"},
        {{PERIOD_YEAR, "3", "2024"}, ALL_MONTHS, "2024", {}, {}, "Anno 2024"},
        {{PERIOD_YEAR, "3", "abc"}, ALL_MONTHS, "2025", {}, "2025", "Anno 2025"},
        {{PERIOD_YEAR, "3", "2024.0"}, ALL_MONTHS, "2025", {}, "2025", "Anno 2025"},
        {{PERIOD_YEAR, "3", ""}, ALL_MONTHS, "2025", {}, "2025", "Anno 2025"},
        {{PERIOD_YEAR, "3", "+2023"}, ALL_MONTHS, "2023", {}, {}, "Anno +2023"},
        {{PERIOD_MONTH, "2", "2024"}, "2", "2024", {}, {}, "Mese 2/2024"},
        {{PERIOD_MONTH, "", "20x4"}, "6", "2025", "6", "2025", "Mese 6/2025"},
        {{PERIOD_MONTH, "11", "99999999999"}, "11", "2025", {}, "2025", "Mese 11/2025"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields.kind + " " + c.fields.month + " " + c.fields.year);
        DashboardPeriod p = dashboard_period_filters(c.fields, TODAY);
        EXPECT_EQ(p.month, c.month);
        EXPECT_EQ(p.year, c.year);
        EXPECT_EQ(p.set_month, c.set_month);
        EXPECT_EQ(p.set_year, c.set_year);
        EXPECT_EQ(dashboard_period_label(corrected(c.fields, p)), c.label);
    }
}

TEST(DashboardRows, NewDatabaseShowsZeros) {
    ModelDb db;
    Snapshot snap = Snapshot::load(db.store(), TODAY);
    DashboardView v = dashboard_view(snap, ALL, {PERIOD_TOTAL, "6", "2025"});
    const char* titles[] = {"Incasso lordo",
                            "Tassa soggiorno",
                            "PM + pulizie",
                            "Spese proprietario",
                            "Spese PM",
                            "Totale spese",
                            "Guadagno netto proprietario"};
    for (std::size_t i = 0; i < DASHBOARD_CARDS; ++i) {
        EXPECT_STREQ(v.cards[i].title, titles[i]);
        EXPECT_EQ(euro(v.cards[i].value), "0,00 €");
    }
    // The thirteen lines, then nights sold, occupancy, ADR and RevPAR.
    ASSERT_EQ(v.summary.size(), 17u);
    EXPECT_EQ(v.summary[0], (SummaryLine{"Periodo visualizzato", "Totale generale"}));
    for (std::size_t i = 1; i < 13; ++i) EXPECT_EQ(v.summary[i][1], "0,00 €");
    EXPECT_EQ(v.summary[13], (SummaryLine{"Notti vendute", "0"}));
    for (std::size_t i = 14; i < 17; ++i) EXPECT_EQ(v.summary[i][1], "\xE2\x80\x94");
    EXPECT_TRUE(v.months.empty());
    EXPECT_EQ(v.chart.year, 2025);
    for (double g : v.chart.gross) EXPECT_EQ(g, 0);
    ASSERT_FALSE(v.chart.tick_labels.empty());
    EXPECT_EQ(v.chart.tick_labels.front(), "0,00 €");
}

TEST(DashboardRows, SummaryLinesTakeTheirOwnKeys) {
    PeriodTotals t;
    t.gross = 1;
    t.city_tax = 2;
    t.platform = 3;
    t.cedolare = 4;
    t.pm_clean_gross = 5;
    t.pm_clean = 6;
    t.extra = 7;
    t.owner_expenses = 8;
    t.pm_expenses = 9;
    t.expenses = 10;
    t.final = 11;
    t.pm_final = 12;
    t.pm = 99;  // shown nowhere in the summary
    const std::vector<SummaryLine> want = {
        {"Periodo visualizzato", "Anno 2024"},
        {"Incasso lordo", "1,00 €"},
        {"Tasse di soggiorno", "2,00 €"},
        {"Commissioni piattaforme", "3,00 €"},
        {"Cedolare secca", "4,00 €"},
        {"PM + pulizie lordo", "5,00 €"},
        {"PM + pulizie netto spese PM", "6,00 €"},
        {"Extra prenotazioni", "7,00 €"},
        {"Spese a carico proprietario", "8,00 €"},
        {"Spese a carico PM", "9,00 €"},
        {"Totale spese considerate", "10,00 €"},
        {"Guadagno netto proprietario", "11,00 €"},
        {"Guadagno netto PM", "12,00 €"},
    };
    EXPECT_EQ(dashboard_summary_rows(t, "Anno 2024"), want);
    auto cards = dashboard_cards(t);
    EXPECT_EQ(cards[0].value, 1);
    EXPECT_EQ(cards[1].value, 2);
    EXPECT_EQ(cards[2].value, 6);
    EXPECT_EQ(cards[3].value, 8);
    EXPECT_EQ(cards[4].value, 9);
    EXPECT_EQ(cards[5].value, 10);
    EXPECT_EQ(cards[6].value, 11);
}

// Months with bookings, with only an expense, or with only a monthly fee
// have a line; the others none.
TEST(DashboardRows, MonthLinesAlsoForExpensesAndMonthlyFee) {
    ModelDb db;
    auto blu = db.property("Casa Blu", plain_settings);
    auto verde =
        db.property("Casa Verde", {{"pm_mode", "fixed_monthly"}, {"pm_fixed_monthly", 100}});
    db.contract(verde, "2024-09-30", "2024-10-01");  // covers September and October
    db.booking(blu, plain(200, "2024-03-05"));
    db.booking(blu, plain(50, "31/03/2024"));
    db.booking(blu, plain(70, "2023-03-05"));
    db.expense(blu, "2024-05-02", 30, "owner");
    db.expense(Value(), "2024-07-02", 12, "pm");  // general
    Snapshot snap = Snapshot::load(db.store(), TODAY);

    auto rows = dashboard_month_rows(snap, ALL, 2024);
    std::vector<std::array<std::string, DASHBOARD_MONTH_COLUMNS>> texts;
    for (const auto& r : rows) texts.push_back(dashboard_month_texts(r));
    const std::vector<std::array<std::string, DASHBOARD_MONTH_COLUMNS>> want = {
        {"03/2024", "2", "250,00 €", "25,00 €", "0,00 €", "225,00 €"},
        {"05/2024", "0", "0,00 €", "0,00 €", "30,00 €", "-30,00 €"},
        {"07/2024", "0", "0,00 €", "0,00 €", "12,00 €", "12,00 €"},
        {"09/2024", "0", "0,00 €", "100,00 €", "0,00 €", "-100,00 €"},
        {"10/2024", "0", "0,00 €", "100,00 €", "0,00 €", "-100,00 €"},
    };
    EXPECT_EQ(texts, want);

    // One apartment: its own months only; the general expense is not its own.
    auto own = dashboard_month_rows(snap, "Casa Verde", 2024);
    ASSERT_EQ(own.size(), 2u);
    EXPECT_EQ(own[0].month, 9);
    EXPECT_EQ(own[0].count, 0u);
}

TEST(DashboardRows, AllTimeFiguresWithTheMonthsOfTheYearField) {
    ModelDb db;
    auto blu = db.property("Casa Blu", plain_settings);
    db.booking(blu, plain(100, "2023-04-01"));
    db.booking(blu, plain(200, "2024-04-01"));
    db.booking(blu, plain(400, "2025-01-10"));
    Snapshot snap = Snapshot::load(db.store(), TODAY);

    DashboardView v = dashboard_view(snap, ALL, {PERIOD_TOTAL, "6", "2023"});
    EXPECT_DOUBLE_EQ(v.totals.gross, 700);
    EXPECT_EQ(v.summary[0][1], "Totale generale");
    ASSERT_EQ(v.months.size(), 1u);
    EXPECT_EQ(dashboard_month_texts(v.months[0])[0], "04/2023");
    EXPECT_EQ(v.chart.year, 2023);
    EXPECT_DOUBLE_EQ(v.chart.gross[3], 100);

    // "Mese" of 2024: one month in the figures, the whole year in the table.
    v = dashboard_view(snap, ALL, {PERIOD_MONTH, "4", "2024"});
    EXPECT_DOUBLE_EQ(v.totals.gross, 200);
    EXPECT_EQ(v.label, "Mese 4/2024");
    EXPECT_EQ(v.months.size(), 1u);

    // An unreadable year under "Anno": the current year, in label and table.
    v = dashboard_view(snap, ALL, {PERIOD_YEAR, "4", "abc"});
    EXPECT_EQ(v.period.set_year, "2025");
    EXPECT_EQ(v.label, "Anno 2025");
    EXPECT_DOUBLE_EQ(v.totals.gross, 400);
    ASSERT_EQ(v.months.size(), 1u);
    EXPECT_EQ(v.months[0].month, 1);

    // Under all time an unreadable year is left in the field; the table
    // shows the current year.
    v = dashboard_view(snap, ALL, {PERIOD_TOTAL, "4", "abc"});
    EXPECT_FALSE(v.period.set_year);
    EXPECT_EQ(v.chart.year, 2025);
}

TEST(DashboardRows, UnreadableCheckinInEveryShownMonth) {
    ModelDb db;
    auto blu = db.property("Casa Blu", plain_settings);
    db.booking(blu, plain(10, "prima o poi"));
    Snapshot snap = Snapshot::load(db.store(), TODAY);
    auto rows = dashboard_month_rows(snap, ALL, 2031);
    ASSERT_EQ(rows.size(), 12u);
    for (const auto& r : rows) EXPECT_EQ(r.count, 1u);
}

TEST(DashboardChart, SeriesFromTheLinesAndAxisInEuro) {
    std::vector<DashboardMonth> rows(2);
    rows[0].year = rows[1].year = 2024;
    rows[0].month = 3;
    rows[0].totals.gross = 1500;
    rows[0].totals.final = 900;
    rows[1].month = 11;
    rows[1].totals.gross = 0;
    rows[1].totals.final = -200;
    DashboardChart c = dashboard_chart(rows, 2024);
    EXPECT_EQ(c.months[0], "Gen");
    EXPECT_EQ(c.months[11], "Dic");
    EXPECT_EQ(c.gross[2], 1500);
    EXPECT_EQ(c.net[2], 900);
    EXPECT_EQ(c.net[10], -200);
    for (std::size_t i : {0u, 1u, 3u, 9u, 11u}) {
        EXPECT_EQ(c.gross[i], 0);
        EXPECT_EQ(c.net[i], 0);
    }
    EXPECT_EQ(c.axis_min, -500);
    EXPECT_EQ(c.axis_max, 1500);
    const std::vector<std::string> labels = {"-500,00 €", "0,00 €", "500,00 €", "1000,00 €",
                                             "1500,00 €"};
    EXPECT_EQ(c.tick_labels, labels);
    ASSERT_EQ(c.ticks.size(), labels.size());
    EXPECT_EQ(c.ticks[1], 0);
}

TEST(DashboardChart, SmallAmountsKeepDistinctTicks) {
    std::vector<DashboardMonth> rows(1);
    rows[0].year = 2024;
    rows[0].month = 1;
    rows[0].totals.gross = 1234.56;
    rows[0].totals.final = 0.5;
    DashboardChart c = dashboard_chart(rows, 2024);
    EXPECT_LE(c.axis_min, 0);
    EXPECT_GE(c.axis_max, 1234.56);
    for (std::size_t i = 1; i < c.tick_labels.size(); ++i)
        EXPECT_NE(c.tick_labels[i], c.tick_labels[i - 1]);
    EXPECT_LE(c.ticks.size(), 8u);
}

}  // namespace
}  // namespace rr
