// The rows of the report table: the period's eighteen amounts for one
// apartment or all together, for one apartment its fee method and basis,
// and the period's nights sold, occupancy, ADR and RevPAR.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/dashboard_rows.h"
#include "model/snapshot.h"
#include "model/totals.h"

namespace rr {

inline constexpr std::size_t REPORT_AMOUNT_ROWS = 18;

// The amounts, the labels of one apartment, then the four lines of nights
// sold, occupancy, ADR and RevPAR.
std::vector<SummaryLine> report_rows(const Snapshot& snap, const PeriodFilter& f);
// The amounts and labels from totals already computed; pid: the chosen
// apartment, if any.
std::vector<SummaryLine> report_rows(const Snapshot& snap, const PeriodTotals& t,
                                     std::optional<std::int64_t> pid);

}  // namespace rr
