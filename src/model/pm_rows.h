// The rows of the property-manager table: one per apartment, each with its
// fee method, its basis, the period's figures that concern the manager and
// how full the apartment was.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/dashboard_rows.h"
#include "model/snapshot.h"
#include "model/totals.h"

namespace rr {

inline constexpr std::size_t PM_COLUMNS = 12;
const std::array<TableColumn, PM_COLUMNS>& pm_columns();

using PmRow = std::array<std::string, PM_COLUMNS>;

// The row of one apartment: its totals for that apartment alone, so general
// expenses stay out and its monthly fee counts only here; then its nights
// sold and occupancy.
PmRow pm_row(const Snapshot& snap, const std::string& name, std::int64_t pid,
             const PeriodFilter& period);

// The apartment of the filter, or every apartment in name order when the
// choice names none (every apartment, an empty text or a vanished name).
std::vector<PmRow> pm_rows(const Snapshot& snap, const PeriodFilter& f);

// The rows of f and, under them, the "Totale" line: each amount column
// summed over the rows in row order from the unrounded amounts (so it may
// differ by a cent from the sum of the texts), the text columns empty.
// With every apartment listed, the line is "Totale degli appartamenti
// elencati" (general expenses and the bookings of no apartment are not in
// it), and `others` says what those bookings hold; empty when there are none.
struct PmTable {
    std::vector<PmRow> rows;
    PmRow total;
    std::string others;
};
inline constexpr const char* PM_LISTED_TOTAL_LABEL = "Totale degli appartamenti elencati";
PmTable pm_table(const Snapshot& snap, const PeriodFilter& f);
// The totals line of pm_table alone.
PmRow pm_total_row(const Snapshot& snap, const PeriodFilter& f);

}  // namespace rr
