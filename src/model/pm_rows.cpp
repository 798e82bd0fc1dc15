#include "model/pm_rows.h"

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

PmRow row_of(const Snapshot& snap, const std::string& name, std::int64_t pid,
             const PeriodFilter& period, const OccupancyFigures& o) {
    const Settings& st = snap.settings(pid);
    const PeriodTotals t = totals(snap, PeriodFilter{name, period.month, period.year});
    return {name,
            std::string(st.pm_mode.label()),
            std::string(st.pm_basis.label()),
            euro(t.gross),
            euro(t.platform),
            euro(t.cedolare),
            euro(t.pm),
            euro(t.cleaning),
            euro(t.pm_expenses),
            euro(t.pm_final),
            std::to_string(o.nights_sold),
            occupancy_text(o.occupancy())};
}

OccupancyFigures figures_of(const OccupancyReport& r, std::int64_t pid) {
    const PropertyOccupancy* p = r.of(pid);
    return p ? p->figures : OccupancyFigures{};
}

}  // namespace

PmRow pm_row(const Snapshot& snap, const std::string& name, std::int64_t pid,
             const PeriodFilter& period) {
    ResolvedPeriod p = resolve(snap, period);
    p.property = pid;
    return row_of(snap, name, pid, period, figures_of(occupancy(snap, p), pid));
}

std::vector<PmRow> pm_rows(const Snapshot& snap, const PeriodFilter& f) {
    std::vector<PmRow> rows;
    if (auto pid = prop_id(snap.prop_map, f.property)) {
        rows.push_back(pm_row(snap, f.property, *pid, f));
        return rows;
    }
    // Every apartment's nights in one pass.
    ResolvedPeriod every = resolve(snap, f);
    every.property = std::nullopt;
    const OccupancyReport o = occupancy(snap, every);
    rows.reserve(snap.prop_map.size());
    for (const auto& [name, id] : snap.prop_map.entries())
        rows.push_back(row_of(snap, name, id, f, figures_of(o, id)));
    return rows;
}

}  // namespace rr
