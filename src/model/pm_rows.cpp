#include "model/pm_rows.h"

#include "base/numbers.h"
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
    }};
    return cols;
}

namespace {

// The amounts of a row, in column order from "Lordo".
constexpr std::size_t PM_AMOUNTS = 7;
std::array<double, PM_AMOUNTS> pm_amounts(const PeriodTotals& t) {
    return {t.gross, t.platform, t.cedolare, t.pm, t.cleaning, t.pm_expenses, t.pm_final};
}

PmRow row_texts(const std::string& name, const Settings& st, const PeriodTotals& t) {
    PmRow row{name, std::string(st.pm_mode.label()), std::string(st.pm_basis.label())};
    const auto amounts = pm_amounts(t);
    for (std::size_t i = 0; i < PM_AMOUNTS; ++i) row[3 + i] = euro(amounts[i]);
    return row;
}

PeriodTotals apartment_totals(const Snapshot& snap, const std::string& name,
                              const PeriodFilter& period) {
    return totals(snap, PeriodFilter{name, period.month, period.year});
}

}  // namespace

PmRow pm_row(const Snapshot& snap, const std::string& name, std::int64_t pid,
             const PeriodFilter& period) {
    return row_texts(name, snap.settings(pid), apartment_totals(snap, name, period));
}

PmTable pm_table(const Snapshot& snap, const PeriodFilter& f) {
    std::vector<std::pair<std::string, std::int64_t>> shown;
    if (auto pid = prop_id(snap.prop_map, f.property))
        shown.emplace_back(f.property, *pid);
    else
        for (const auto& [name, id] : snap.prop_map.entries()) shown.emplace_back(name, id);
    PmTable out;
    out.rows.reserve(shown.size());
    std::array<double, PM_AMOUNTS> sum{};
    for (const auto& [name, id] : shown) {
        const PeriodTotals t = apartment_totals(snap, name, f);
        out.rows.push_back(row_texts(name, snap.settings(id), t));
        const auto amounts = pm_amounts(t);
        for (std::size_t i = 0; i < PM_AMOUNTS; ++i) sum[i] += amounts[i];
    }
    out.total[0] = TOTAL_LABEL;
    for (std::size_t i = 0; i < PM_AMOUNTS; ++i) out.total[3 + i] = euro(sum[i]);
    return out;
}

std::vector<PmRow> pm_rows(const Snapshot& snap, const PeriodFilter& f) {
    return pm_table(snap, f).rows;
}

PmRow pm_total_row(const Snapshot& snap, const PeriodFilter& f) { return pm_table(snap, f).total; }

}  // namespace rr
