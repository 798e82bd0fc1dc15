#include "model/report_rows.h"

#include "base/numbers.h"
#include "model/occupancy.h"
#include "model/settings.h"

namespace rr {

std::vector<SummaryLine> report_rows(const Snapshot& snap, const PeriodTotals& t,
                                     std::optional<std::int64_t> pid) {
    std::vector<SummaryLine> rows{
        {"Incasso lordo", euro(t.gross)},
        {"Tassa soggiorno", euro(t.city_tax)},
        {"Commissioni piattaforme", euro(t.platform)},
        {"Cedolare secca", euro(t.cedolare)},
        {"PM percentuale", euro(t.pm_percentage)},
        {"PM fisso per prenotazione", euro(t.pm_booking_fixed)},
        {"PM fisso mensile", euro(t.pm_monthly_fixed)},
        {"Compenso PM totale", euro(t.pm)},
        {"Pulizie", euro(t.cleaning)},
        {"PM + pulizie lordo", euro(t.pm_clean_gross)},
        {"PM + pulizie netto spese PM", euro(t.pm_clean)},
        {"Extra", euro(t.extra)},
        {"Spese a carico proprietario", euro(t.owner_expenses)},
        {"Spese a carico PM", euro(t.pm_expenses)},
        {"Totale spese considerate", euro(t.expenses)},
        {"Riduzione percentuale PM", euro(t.pm_percentage_reduction)},
        {"Netto finale proprietario", euro(t.final)},
        {"Netto finale PM", euro(t.pm_final)},
    };
    if (pid) {
        const Settings& st = snap.settings(*pid);
        rows.push_back({"Metodo PM", std::string(st.pm_mode.label())});
        rows.push_back({"Base percentuale PM", std::string(st.pm_basis.label())});
    }
    return rows;
}

std::vector<SummaryLine> report_rows(const Snapshot& snap, const PeriodFilter& f) {
    const ResolvedPeriod p = resolve(snap, f);
    std::vector<SummaryLine> rows = report_rows(snap, totals(snap, p), p.property);
    for (const OccupancyLine& l : occupancy_lines(occupancy(snap, p).total))
        rows.push_back({l.title, l.text});
    return rows;
}

}  // namespace rr
