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

// The amounts of a row, in column order from "Lordo".
constexpr std::size_t PM_AMOUNTS = 7;
std::array<double, PM_AMOUNTS> pm_amounts(const PeriodTotals& t) {
    return {t.gross, t.platform, t.cedolare, t.pm, t.cleaning, t.pm_expenses, t.pm_final};
}

void put_figures(PmRow& row, const std::array<double, PM_AMOUNTS>& amounts,
                 const OccupancyFigures& o) {
    for (std::size_t i = 0; i < PM_AMOUNTS; ++i) row[3 + i] = euro(amounts[i]);
    row[3 + PM_AMOUNTS] = std::to_string(o.nights_sold);
    row[4 + PM_AMOUNTS] = occupancy_text(o.occupancy());
}

PeriodTotals apartment_totals(const Snapshot& snap, const std::string& name,
                              const PeriodFilter& period) {
    return totals(snap, PeriodFilter{name, period.month, period.year});
}

PmRow row_of(const std::string& name, const Settings& st, const PeriodTotals& t,
             const OccupancyFigures& o) {
    PmRow row{name, std::string(st.pm_mode.label()), std::string(st.pm_basis.label())};
    put_figures(row, pm_amounts(t), o);
    return row;
}

OccupancyFigures figures_of(const OccupancyReport& r, std::int64_t pid) {
    const PropertyOccupancy* p = r.of(pid);
    return p ? p->figures : OccupancyFigures{};
}

// The bookings of the period whose apartment no longer exists (or never
// did), which no row of the table counts.
std::string others_line(const std::vector<const BookingRec*>& period) {
    std::size_t count = 0;
    double gross = 0;
    std::int64_t nights = 0;
    for (const BookingRec* b : period) {
        if (b->imm || b->availability_only) continue;
        ++count;
        gross += b->figures.gross;
        nights += b->figures.nights;
    }
    if (count == 0) return {};
    return "Altre prenotazioni (appartamenti eliminati): " + std::to_string(count) +
           (count == 1 ? " prenotazione, lordo " : " prenotazioni, lordo ") + euro(gross) + ", " +
           std::to_string(nights) + (nights == 1 ? " notte" : " notti");
}

}  // namespace

PmRow pm_row(const Snapshot& snap, const std::string& name, std::int64_t pid,
             const PeriodFilter& period) {
    ResolvedPeriod p = resolve(snap, period);
    p.property = pid;
    return row_of(name, snap.settings(pid), apartment_totals(snap, name, period),
                  figures_of(occupancy(snap, p), pid));
}

PmTable pm_table(const Snapshot& snap, const PeriodFilter& f) {
    std::vector<std::pair<std::string, std::int64_t>> shown;
    ResolvedPeriod p = resolve(snap, f);
    if (auto pid = prop_id(snap.prop_map, f.property)) {
        shown.emplace_back(f.property, *pid);
        p.property = pid;
    } else {
        for (const auto& [name, id] : snap.prop_map.entries()) shown.emplace_back(name, id);
        p.property = std::nullopt;
    }
    // Every apartment's nights in one pass.
    const OccupancyReport o = occupancy(snap, p);
    PmTable out;
    out.rows.reserve(shown.size());
    std::array<double, PM_AMOUNTS> sum{};
    OccupancyFigures nights;
    for (const auto& [name, id] : shown) {
        const PeriodTotals t = apartment_totals(snap, name, f);
        const OccupancyFigures of = figures_of(o, id);
        out.rows.push_back(row_of(name, snap.settings(id), t, of));
        const auto amounts = pm_amounts(t);
        for (std::size_t i = 0; i < PM_AMOUNTS; ++i) sum[i] += amounts[i];
        nights.nights_available += of.nights_available;
        nights.nights_sold += of.nights_sold;
        nights.room_revenue += of.room_revenue;
    }
    put_figures(out.total, sum, nights);
    if (p.property) {
        out.total[0] = TOTAL_LABEL;
        return out;
    }
    out.total[0] = PM_LISTED_TOTAL_LABEL;
    out.others = others_line(filtered_bookings(snap, p));
    return out;
}

std::vector<PmRow> pm_rows(const Snapshot& snap, const PeriodFilter& f) {
    return pm_table(snap, f).rows;
}

PmRow pm_total_row(const Snapshot& snap, const PeriodFilter& f) { return pm_table(snap, f).total; }

}  // namespace rr
