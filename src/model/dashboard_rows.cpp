#include "model/dashboard_rows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "base/numbers.h"

namespace rr {

namespace {

// A whole number that fits an int, as text; nothing otherwise.
std::optional<std::string> whole_text(std::string_view text) {
    auto v = reads_whole(text);
    if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max())
        return std::nullopt;
    return std::to_string(*v);
}

}  // namespace

DashboardPeriod dashboard_period_filters(const DashboardFields& f, const Date& today) {
    DashboardPeriod p;
    const std::string kind = f.kind.empty() ? std::string(PERIOD_TOTAL) : f.kind;
    if (kind != PERIOD_YEAR && kind != PERIOD_MONTH) return p;
    if (auto y = whole_text(f.year)) {
        p.year = *y;
    } else {
        p.year = std::to_string(today.year);
        p.set_year = p.year;
    }
    if (kind == PERIOD_MONTH) {
        if (auto m = whole_text(f.month)) {
            p.month = *m;
        } else {
            p.month = std::to_string(today.month);
            p.set_month = p.month;
        }
    }
    return p;
}

DashboardFields corrected(DashboardFields f, const DashboardPeriod& p) {
    if (p.set_month) f.month = *p.set_month;
    if (p.set_year) f.year = *p.set_year;
    return f;
}

std::string dashboard_period_label(const DashboardFields& f) {
    if (f.kind == PERIOD_MONTH) return "Mese " + f.month + "/" + f.year;
    if (f.kind == PERIOD_YEAR) return "Anno " + f.year;
    return PERIOD_TOTAL;
}

std::array<Card, DASHBOARD_CARDS> dashboard_cards(const PeriodTotals& t) {
    return {{
        {"Incasso lordo", t.gross},
        {"Tassa soggiorno", t.city_tax},
        {"PM + pulizie", t.pm_clean},
        {"Spese proprietario", t.owner_expenses},
        {"Spese PM", t.pm_expenses},
        {"Totale spese", t.expenses},
        {"Guadagno netto proprietario", t.final},
    }};
}

std::vector<SummaryLine> dashboard_summary_rows(const PeriodTotals& t, const std::string& label) {
    return {
        {"Periodo visualizzato", label},
        {"Incasso lordo", euro(t.gross)},
        {"Tasse di soggiorno", euro(t.city_tax)},
        {"Commissioni piattaforme", euro(t.platform)},
        {"Cedolare secca", euro(t.cedolare)},
        {"PM + pulizie lordo", euro(t.pm_clean_gross)},
        {"PM + pulizie netto spese PM", euro(t.pm_clean)},
        {"Extra prenotazioni", euro(t.extra)},
        {"Spese a carico proprietario", euro(t.owner_expenses)},
        {"Spese a carico PM", euro(t.pm_expenses)},
        {"Totale spese considerate", euro(t.expenses)},
        {"Guadagno netto proprietario", euro(t.final)},
        {"Guadagno netto PM", euro(t.pm_final)},
    };
}

int dashboard_month_year(std::string_view year, const Date& today) {
    auto v = reads_whole(year);
    if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max())
        return today.year;
    return static_cast<int>(*v);
}

std::vector<DashboardMonth> dashboard_month_rows(const Snapshot& snap, const std::string& property,
                                                 int y) {
    std::vector<DashboardMonth> rows;
    const std::string year = std::to_string(y);
    for (int m = 1; m <= 12; ++m) {
        PeriodFilter f{property, std::to_string(m), year};
        const std::size_t count = filtered_bookings(snap, f).size();
        PeriodTotals mt = totals(snap, f);
        if (count == 0 && mt.expenses == 0 && mt.pm_monthly_fixed == 0) continue;
        rows.push_back({y, m, count, mt});
    }
    return rows;
}

const std::array<TableColumn, DASHBOARD_MONTH_COLUMNS>& dashboard_month_columns() {
    static const std::array<TableColumn, DASHBOARD_MONTH_COLUMNS> cols{{
        {"Periodo", 90, false},
        {"Prenotazioni", 90, true},
        {"Lordo", 105, true},
        {"PM + pulizie", 105, true},
        {"Spese", 95, true},
        {"Guadagno netto", 115, true},
    }};
    return cols;
}

std::array<std::string, DASHBOARD_MONTH_COLUMNS> dashboard_month_texts(const DashboardMonth& r) {
    char period[32];
    std::snprintf(period, sizeof period, "%02d/%d", r.month, r.year);
    return {period,
            std::to_string(r.count),
            euro(r.totals.gross),
            euro(r.totals.pm_clean),
            euro(r.totals.expenses),
            euro(r.totals.final)};
}

namespace {

// A step of 1, 2, 2.5 or 5 times a power of ten that splits span into at
// most about five parts.
double nice_step(double span) {
    const double raw = span / 5;
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    for (double f : {1.0, 2.0, 2.5, 5.0})
        if (f * mag >= raw) return f * mag;
    return 10 * mag;
}

}  // namespace

const std::array<const char*, CHART_SERIES>& chart_series_names() {
    static const std::array<const char*, CHART_SERIES> names{
        {"Lordo", "Guadagno netto", "Lordo anno precedente"}};
    return names;
}

DashboardChart dashboard_chart(const std::vector<DashboardMonth>& rows, int year,
                               const std::vector<DashboardMonth>& last_year) {
    static const char* const names[12] = {"Gen", "Feb", "Mar", "Apr", "Mag", "Giu",
                                          "Lug", "Ago", "Set", "Ott", "Nov", "Dic"};
    DashboardChart c;
    c.year = year;
    for (int i = 0; i < 12; ++i) c.months[static_cast<std::size_t>(i)] = names[i];
    double lo = 0, hi = 0;
    for (const DashboardMonth& r : rows) {
        if (r.month < 1 || r.month > 12) continue;
        const auto i = static_cast<std::size_t>(r.month - 1);
        c.gross[i] = r.totals.gross;
        c.net[i] = r.totals.final;
        for (double v : {c.gross[i], c.net[i]}) {
            if (!std::isfinite(v)) continue;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    for (const DashboardMonth& r : last_year) {
        if (r.month < 1 || r.month > 12) continue;
        const auto i = static_cast<std::size_t>(r.month - 1);
        c.gross_last_year[i] = r.totals.gross;
        if (!std::isfinite(c.gross_last_year[i])) continue;
        lo = std::min(lo, c.gross_last_year[i]);
        hi = std::max(hi, c.gross_last_year[i]);
    }
    // An empty year still gets a readable axis.
    if (hi - lo < 1) hi = lo + 100;
    const double step = nice_step(hi - lo);
    c.axis_min = std::floor(lo / step) * step;
    c.axis_max = std::ceil(hi / step) * step;
    const int n = static_cast<int>(std::lround((c.axis_max - c.axis_min) / step));
    for (int i = 0; i <= n; ++i) {
        double v = c.axis_min + step * i;
        if (std::fabs(v) < step * 1e-9) v = 0;  // no "-0,00 €" on the zero line
        c.ticks.push_back(v);
        c.tick_labels.push_back(euro(v));
    }
    return c;
}

DashboardView dashboard_view(const Snapshot& snap, const std::string& property,
                             const DashboardFields& fields) {
    DashboardView v;
    v.period = dashboard_period_filters(fields, snap.today);
    const DashboardFields shown = corrected(fields, v.period);
    v.label = dashboard_period_label(shown);
    v.totals = totals(snap, PeriodFilter{property, v.period.month, v.period.year});
    v.cards = dashboard_cards(v.totals);
    v.summary = dashboard_summary_rows(v.totals, v.label);
    const int y = dashboard_month_year(shown.year, snap.today);
    v.months = dashboard_month_rows(snap, property, y);
    v.months_title = "Guadagni divisi per mese \xE2\x80\x94 " + std::to_string(y);
    v.chart = dashboard_chart(v.months, y, dashboard_month_rows(snap, property, y - 1));
    v.occupancy = occupancy(snap, PeriodFilter{property, v.period.month, v.period.year});
    v.occupancy_cards = occupancy_lines(v.occupancy.total);
    // The summary, and so the dashboard's exports, carry them too.
    for (const OccupancyLine& l : v.occupancy_cards) v.summary.push_back({l.title, l.text});
    return v;
}

}  // namespace rr
