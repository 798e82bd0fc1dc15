#include "model/pm_rows.h"

#include <utility>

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

struct PmFigures {
    double gross = 0, platform = 0, cedolare = 0, pm = 0, cleaning = 0, pm_expenses = 0,
           pm_final = 0;
};

PmFigures figures_of(const PeriodTotals& t) {
    return {t.gross, t.platform, t.cedolare, t.pm, t.cleaning, t.pm_expenses, t.pm_final};
}

PmRow texts_of(std::string name, std::string mode, std::string basis, const PmFigures& f) {
    return {std::move(name),     std::move(mode),  std::move(basis), euro(f.gross),
            euro(f.platform),    euro(f.cedolare), euro(f.pm),       euro(f.cleaning),
            euro(f.pm_expenses), euro(f.pm_final)};
}

// One apartment's figures: its totals for that apartment alone.
PmFigures apartment_figures(const Snapshot& snap, const std::string& name,
                            const PeriodFilter& period) {
    return figures_of(totals(snap, PeriodFilter{name, period.month, period.year}));
}

// The apartments of the filter, as pm_rows lists them.
std::vector<std::pair<std::string, std::int64_t>> pm_apartments(const Snapshot& snap,
                                                                const PeriodFilter& f) {
    std::vector<std::pair<std::string, std::int64_t>> out;
    if (auto pid = prop_id(snap.prop_map, f.property)) {
        out.emplace_back(f.property, *pid);
        return out;
    }
    out.reserve(snap.prop_map.size());
    for (const auto& [name, id] : snap.prop_map.entries()) out.emplace_back(name, id);
    return out;
}

}  // namespace

PmRow pm_row(const Snapshot& snap, const std::string& name, std::int64_t pid,
             const PeriodFilter& period) {
    const Settings& st = snap.settings(pid);
    return texts_of(name, std::string(st.pm_mode.label()), std::string(st.pm_basis.label()),
                    apartment_figures(snap, name, period));
}

PmTable pm_table(const Snapshot& snap, const PeriodFilter& f) {
    PmTable out;
    PmFigures sum;
    const auto apartments = pm_apartments(snap, f);
    out.rows.reserve(apartments.size());
    for (const auto& [name, id] : apartments) {
        const Settings& st = snap.settings(id);
        const PmFigures a = apartment_figures(snap, name, f);
        sum.gross += a.gross;
        sum.platform += a.platform;
        sum.cedolare += a.cedolare;
        sum.pm += a.pm;
        sum.cleaning += a.cleaning;
        sum.pm_expenses += a.pm_expenses;
        sum.pm_final += a.pm_final;
        out.rows.push_back(
            texts_of(name, std::string(st.pm_mode.label()), std::string(st.pm_basis.label()), a));
    }
    out.total = texts_of(PM_TOTAL_LABEL, "", "", sum);
    return out;
}

std::vector<PmRow> pm_rows(const Snapshot& snap, const PeriodFilter& f) {
    std::vector<PmRow> rows;
    for (const auto& [name, id] : pm_apartments(snap, f)) rows.push_back(pm_row(snap, name, id, f));
    return rows;
}

PmRow pm_total_row(const Snapshot& snap, const PeriodFilter& f) { return pm_table(snap, f).total; }

}  // namespace rr
