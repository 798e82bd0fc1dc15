#include "model/pm_rows.h"

#include <utility>

#include "base/numbers.h"
#include "model/occupancy.h"
#include "model/settings.h"

namespace rr {

const std::array<TableColumn, PM_COLUMNS>& pm_columns() {
    static const std::array<TableColumn, PM_COLUMNS> cols{{
        {"Appartamento", 165, false},
        {"Metodo PM", 180, false},
        {"Base percentuale", 410, false},
        {"Lordo", 85, true},
        {"Piattaforma", 90, true},
        {"Cedolare", 85, true},
        {"Compenso PM", 95, true},
        {"Pulizie", 80, true},
        {"Spese PM", 85, true},
        {"Netto PM", 95, true},
        {"Notti", 60, true},
        {"Occupazione", 95, true},
    }};
    return cols;
}

namespace {

struct PmFigures {
    double gross = 0, platform = 0, cedolare = 0, pm = 0, cleaning = 0, pm_expenses = 0,
           pm_final = 0;
    OccupancyFigures nights;
};

PmRow texts_of(std::string name, std::string mode, std::string basis, const PmFigures& f) {
    return {std::move(name),
            std::move(mode),
            std::move(basis),
            euro(f.gross),
            euro(f.platform),
            euro(f.cedolare),
            euro(f.pm),
            euro(f.cleaning),
            euro(f.pm_expenses),
            euro(f.pm_final),
            std::to_string(f.nights.nights_sold),
            occupancy_text(f.nights.occupancy())};
}

// One apartment's figures: its totals for that apartment alone.
PmFigures apartment_figures(const Snapshot& snap, const std::string& name,
                            const PeriodFilter& period, const OccupancyFigures& nights) {
    const PeriodTotals t = totals(snap, PeriodFilter{name, period.month, period.year});
    return {t.gross, t.platform, t.cedolare, t.pm, t.cleaning, t.pm_expenses, t.pm_final, nights};
}

OccupancyFigures figures_of(const OccupancyReport& r, std::int64_t pid) {
    const PropertyOccupancy* p = r.of(pid);
    return p ? p->figures : OccupancyFigures{};
}

OccupancyFigures nights_of(const Snapshot& snap, std::int64_t pid, const PeriodFilter& period) {
    ResolvedPeriod p = resolve(snap, period);
    p.property = pid;
    return figures_of(occupancy(snap, p), pid);
}

struct Listed {
    std::string name;
    std::int64_t id = 0;
    OccupancyFigures nights;
};

// The apartments of the filter, as pm_rows lists them, with their nights.
std::vector<Listed> pm_apartments(const Snapshot& snap, const PeriodFilter& f) {
    std::vector<Listed> out;
    if (auto pid = prop_id(snap.prop_map, f.property)) {
        out.push_back({f.property, *pid, nights_of(snap, *pid, f)});
        return out;
    }
    // Every apartment's nights in one pass.
    ResolvedPeriod every = resolve(snap, f);
    every.property = std::nullopt;
    const OccupancyReport o = occupancy(snap, every);
    out.reserve(snap.prop_map.size());
    for (const auto& [name, id] : snap.prop_map.entries())
        out.push_back({name, id, figures_of(o, id)});
    return out;
}

PmRow row_of(const Snapshot& snap, const Listed& a, const PmFigures& f) {
    const Settings& st = snap.settings(a.id);
    return texts_of(a.name, std::string(st.pm_mode.label()), std::string(st.pm_basis.label()), f);
}

}  // namespace

PmRow pm_row(const Snapshot& snap, const std::string& name, std::int64_t pid,
             const PeriodFilter& period) {
    const Listed a{name, pid, nights_of(snap, pid, period)};
    return row_of(snap, a, apartment_figures(snap, name, period, a.nights));
}

PmTable pm_table(const Snapshot& snap, const PeriodFilter& f) {
    PmTable out;
    PmFigures sum;
    const std::vector<Listed> apartments = pm_apartments(snap, f);
    out.rows.reserve(apartments.size());
    for (const Listed& a : apartments) {
        const PmFigures x = apartment_figures(snap, a.name, f, a.nights);
        sum.gross += x.gross;
        sum.platform += x.platform;
        sum.cedolare += x.cedolare;
        sum.pm += x.pm;
        sum.cleaning += x.cleaning;
        sum.pm_expenses += x.pm_expenses;
        sum.pm_final += x.pm_final;
        sum.nights.nights_available += x.nights.nights_available;
        sum.nights.nights_sold += x.nights.nights_sold;
        sum.nights.room_revenue += x.nights.room_revenue;
        out.rows.push_back(row_of(snap, a, x));
    }
    out.total = texts_of(PM_TOTAL_LABEL, "", "", sum);
    return out;
}

std::vector<PmRow> pm_rows(const Snapshot& snap, const PeriodFilter& f) {
    return pm_table(snap, f).rows;
}

PmRow pm_total_row(const Snapshot& snap, const PeriodFilter& f) { return pm_table(snap, f).total; }

}  // namespace rr
