// The dashboard without its widgets: the period its fields stand for, the
// seven cards, the summary lines, the month-by-month lines and the chart's
// figures. The exports render these same rows.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/dates.h"
#include "model/occupancy.h"
#include "model/snapshot.h"
#include "model/totals.h"

namespace rr {

// Period kinds of the dashboard's selector, in its order.
inline constexpr const char* PERIOD_TOTAL = "Totale generale";
inline constexpr const char* PERIOD_YEAR = "Anno";
inline constexpr const char* PERIOD_MONTH = "Mese";

// The dashboard's period fields as they stand.
struct DashboardFields {
    std::string kind = PERIOD_TOTAL;  // empty when the dashboard is not built
    std::string month;                // "1".."12"
    std::string year;                 // as typed
};

struct DashboardPeriod {
    std::string month = ALL_MONTHS;  // a PeriodFilter's month and year
    std::string year;
    // What the fields must be set to so that the user sees the correction;
    // nothing when a field stays as it is.
    std::optional<std::string> set_month;
    std::optional<std::string> set_year;
};

// "Totale generale" is all time, "Anno" one year, "Mese" one month of one
// year; a year or month that is no whole number becomes the current one.
DashboardPeriod dashboard_period_filters(const DashboardFields& f, const Date& today);
// The fields as given, corrected as dashboard_period_filters says.
DashboardFields corrected(DashboardFields f, const DashboardPeriod& p);

// "Mese 3/2024", "Anno 2024" or "Totale generale", from the fields as typed.
std::string dashboard_period_label(const DashboardFields& f);

struct Card {
    const char* title;
    double value;
};
inline constexpr std::size_t DASHBOARD_CARDS = 7;
std::array<Card, DASHBOARD_CARDS> dashboard_cards(const PeriodTotals& t);

// One line of a two-column table: "Voce", "Valore".
using SummaryLine = std::array<std::string, 2>;

// The thirteen lines of "Riepilogo periodo selezionato".
std::vector<SummaryLine> dashboard_summary_rows(const PeriodTotals& t, const std::string& label);

struct DashboardMonth {
    int year = 0;
    int month = 0;
    std::size_t count = 0;  // bookings
    PeriodTotals totals;
};

// The year of the monthly table: the year field as a whole number, else the
// current year (the field is not corrected).
int dashboard_month_year(std::string_view year, const Date& today);

// The months 1 to 12 of year y for the apartment choice, in calendar order;
// a month without bookings, expenses and monthly fee has no line.
std::vector<DashboardMonth> dashboard_month_rows(const Snapshot& snap, const std::string& property,
                                                 int y);

inline constexpr std::size_t DASHBOARD_MONTH_COLUMNS = 6;
struct TableColumn {
    const char* heading;
    int width;  // pixels
    bool right;
};
const std::array<TableColumn, DASHBOARD_MONTH_COLUMNS>& dashboard_month_columns();
// "03/2024", the number of bookings, and the euro texts of gross, manager
// and cleaning, expenses and the owner's final net.
std::array<std::string, DASHBOARD_MONTH_COLUMNS> dashboard_month_texts(const DashboardMonth& r);

// Everything the chart draws: the twelve months of the table's year, the
// three series (0 where the month has no line), and the value axis with its
// ticks labelled as amounts are shown everywhere else.
struct DashboardChart {
    int year = 0;
    std::array<std::string, 12> months;  // "Gen".."Dic"
    std::array<double, 12> gross{};
    std::array<double, 12> net{};
    std::array<double, 12> gross_last_year{};  // the same months one year earlier
    double axis_min = 0;
    double axis_max = 0;
    std::vector<double> ticks;  // from axis_min to axis_max, evenly spaced
    std::vector<std::string> tick_labels;
};
// last_year: the month rows of year - 1, for the gross of the year before.
DashboardChart dashboard_chart(const std::vector<DashboardMonth>& rows, int year,
                               const std::vector<DashboardMonth>& last_year = {});

// The chart's series, in the order drawn.
inline constexpr std::size_t CHART_SERIES = 3;
const std::array<const char*, CHART_SERIES>& chart_series_names();

// The whole dashboard for one choice of its fields.
struct DashboardView {
    DashboardPeriod period;
    std::string label;
    PeriodTotals totals;
    std::array<Card, DASHBOARD_CARDS> cards;
    std::vector<SummaryLine> summary;  // the thirteen lines, then the four of occupancy_cards
    std::vector<DashboardMonth> months;
    // The heading of the monthly table, with the year it shows:
    // "Guadagni divisi per mese — 2026".
    std::string months_title;
    DashboardChart chart;
    // The second row of cards: nights sold, occupancy, ADR and RevPAR.
    OccupancyReport occupancy;
    std::vector<OccupancyLine> occupancy_cards;
};
DashboardView dashboard_view(const Snapshot& snap, const std::string& property,
                             const DashboardFields& fields);

}  // namespace rr
