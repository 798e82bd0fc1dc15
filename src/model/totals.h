// Selection of the bookings and expenses of a period and their totals.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/names.h"
#include "base/value.h"
#include "model/snapshot.h"

namespace rr {

class Store;

struct PeriodFilter {
    std::string property = ALL;      // a selector's choice
    std::string month = ALL_MONTHS;  // "Tutti" or "1".."12"
    std::string year;                // as typed; empty means every year
};

// The first cell of a table's totals line.
inline constexpr const char* TOTAL_LABEL = "Totale";

struct PeriodTotals {
    double gross = 0;
    double city_tax = 0;
    double platform = 0;
    double cedolare = 0;
    double extra = 0;
    double cleaning = 0;
    double pm_booking_fixed = 0;
    double pm_monthly_fixed = 0;
    double pm_percentage_gross = 0;
    double pm_percentage_reduction = 0;
    double pm_percentage = 0;
    double pm = 0;
    double pm_clean_gross = 0;
    double pm_clean = 0;
    double pm_final = 0;
    double net = 0;
    double owner_expenses = 0;
    double pm_expenses = 0;
    double expenses = 0;
    double final = 0;
};

// A PeriodFilter read once against a snapshot's apartments and day. No
// default constructor, so that `{}` keeps meaning the default PeriodFilter.
struct ResolvedPeriod {
    ResolvedPeriod(std::optional<std::int64_t> property_, std::optional<int> year_,
                   std::optional<int> month_, int fee_year_)
        : property(property_), year(year_), month(month_), fee_year(fee_year_) {}

    std::optional<std::int64_t> property;  // none: every property
    // The date tests: none for every year / every month. A year or month that
    // is no whole number stands for the current one.
    std::optional<int> year;
    std::optional<int> month;
    // The year of the monthly fixed fee: the year, else the current year.
    int fee_year;
};

ResolvedPeriod resolve(const Snapshot& snap, const PeriodFilter& f);

// The bookings of the period, cancelled ones left out, ascending id.
// Pointers into the snapshot, valid while it lives.
std::vector<const BookingRec*> filtered_bookings(const Snapshot& snap, const ResolvedPeriod& p);
std::vector<const BookingRec*> filtered_bookings(const Snapshot& snap, const PeriodFilter& f);

// The owner contract of a property, or nothing (also for nothing or 0).
std::optional<Row> contract_for_property(const Snapshot& snap, std::optional<std::int64_t> pid);

// Months of the period (0 to 12) for which the monthly fixed fee of property
// pid is due; the period's own property plays no part.
int months_in_period(const Snapshot& snap, std::optional<std::int64_t> pid,
                     const ResolvedPeriod& p);
int months_in_period(const Snapshot& snap, std::optional<std::int64_t> pid,
                     const std::string& month, const std::string& year);

double pm_monthly_fixed_total(const Snapshot& snap, const ResolvedPeriod& p);
double pm_monthly_fixed_total(const Snapshot& snap, const PeriodFilter& f);

PeriodTotals totals(const Snapshot& snap, const ResolvedPeriod& p);
PeriodTotals totals(const Snapshot& snap, const PeriodFilter& f);

// The expenses of the period, newest date (as text) first, then highest id.
std::vector<const ExpenseRec*> filtered_expense_rows(const Snapshot& snap, const ResolvedPeriod& p);
std::vector<const ExpenseRec*> filtered_expense_rows(const Snapshot& snap, const PeriodFilter& f);

// Shorthands that read a fresh snapshot first.
PeriodTotals totals(Store& s, const PeriodFilter& f);

// The 20 values as (key, value), in the documented key order.
std::vector<std::pair<const char*, double>> fields(const PeriodTotals& t);
nlohmann::ordered_json to_json(const PeriodTotals& t);

}  // namespace rr
