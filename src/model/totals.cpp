#include "model/totals.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "base/numbers.h"
#include "base/text.h"
#include "store/store.h"

namespace rr {

namespace {

int clamp_int(std::int64_t v) {
    // Far outside any readable date, so such a year or month matches nothing.
    constexpr std::int64_t lim = 1'000'000'000;
    return static_cast<int>(std::clamp<std::int64_t>(v, -lim, lim));
}

std::optional<Date> contract_limit(const Row& contract, const char* column) {
    std::string t = contract.get(column).text();
    if (t.empty()) return std::nullopt;
    return parse_date(t);
}

}  // namespace

ResolvedPeriod resolve(const Snapshot& snap, const PeriodFilter& f) {
    std::optional<int> year, month;
    if (!trim(f.year).empty()) {
        auto y = reads_whole(f.year);
        year = y ? clamp_int(*y) : snap.today.year;
    }
    if (f.month != ALL_MONTHS) {
        auto m = reads_whole(f.month);
        month = m ? clamp_int(*m) : snap.today.month;
    }
    return ResolvedPeriod(prop_id(snap.prop_map, f.property), year, month,
                          year.value_or(snap.today.year));
}

std::vector<const BookingRec*> filtered_bookings(const Snapshot& snap, const ResolvedPeriod& p) {
    auto positions = snap.booking_index.select(p.property, p.year, p.month);
    std::vector<const BookingRec*> out;
    out.reserve(positions.size());
    for (auto pos : positions) out.push_back(&snap.bookings[pos]);
    return out;
}

std::vector<const BookingRec*> filtered_bookings(const Snapshot& snap, const PeriodFilter& f) {
    return filtered_bookings(snap, resolve(snap, f));
}

std::optional<Row> contract_for_property(const Snapshot& snap, std::optional<std::int64_t> pid) {
    if (!pid || *pid == 0) return std::nullopt;
    auto it = snap.contracts.find(*pid);
    if (it == snap.contracts.end()) return std::nullopt;
    return it->second;
}

int months_in_period(const Snapshot& snap, std::optional<std::int64_t> pid,
                     const ResolvedPeriod& p) {
    if (!pid || *pid == 0) return 0;
    std::optional<Date> start, end;
    auto it = snap.contracts.find(*pid);
    if (it != snap.contracts.end()) {
        start = contract_limit(it->second, "start_date");
        end = contract_limit(it->second, "end_date");
    }
    const int y = p.fee_year;
    auto counts = [&](int m) {
        Date first{y, m, 1};
        Date last{y, m, days_in_month(y, m)};
        if (start && *start > last) return false;
        if (end && *end < first) return false;
        return true;
    };
    if (p.month) return counts(*p.month) ? 1 : 0;
    int n = 0;
    for (int m = 1; m <= 12; ++m) n += counts(m) ? 1 : 0;
    return n;
}

int months_in_period(const Snapshot& snap, std::optional<std::int64_t> pid,
                     const std::string& month, const std::string& year) {
    return months_in_period(snap, pid, resolve(snap, PeriodFilter{ALL, month, year}));
}

namespace {

double monthly_fixed_of(const Snapshot& snap, std::int64_t pid, const ResolvedPeriod& p) {
    const Settings& st = snap.settings(pid);
    if (!mode_has_monthly(st.pm_mode.kind())) return 0;
    return st.pm_fixed_monthly * months_in_period(snap, pid, p);
}

}  // namespace

double pm_monthly_fixed_total(const Snapshot& snap, const ResolvedPeriod& p) {
    if (p.property) return monthly_fixed_of(snap, *p.property, p);
    double sum = 0;
    for (const auto& [name, id] : snap.prop_map.entries()) sum += monthly_fixed_of(snap, id, p);
    return sum;
}

double pm_monthly_fixed_total(const Snapshot& snap, const PeriodFilter& f) {
    return pm_monthly_fixed_total(snap, resolve(snap, f));
}

PeriodTotals totals(const Snapshot& snap, const ResolvedPeriod& p) {
    PeriodTotals t;
    double pct = 0;
    // In ascending booking id, the one order of every sum.
    auto add = [&](const auto& b) {
        t.gross += b.gross;
        t.city_tax += b.city_tax;
        t.platform += b.platform;
        t.pm += b.pm;
        pct += b.pm_percentage;
        t.pm_booking_fixed += b.pm_booking_fixed;
        t.cleaning += b.cleaning;
        t.pm_clean += b.pm_clean;
        t.cedolare += b.cedolare;
        t.extra += b.extra;
        t.net += b.net;
    };
    if (snap.summed) {
        // Added up while loading: only for the period it was loaded for.
        if (!(snap.summed->period == RecordPeriod{p.property, p.year, p.month}))
            throw std::logic_error("snapshot summed for another period");
        add(snap.summed->sums);
    } else {
        for (auto pos : snap.booking_index.select(p.property, p.year, p.month))
            add(snap.bookings[pos].figures);
    }

    double m_fixed = pm_monthly_fixed_total(snap, p);
    t.pm_monthly_fixed = m_fixed;
    t.pm += m_fixed;
    t.pm_clean += m_fixed;
    t.net -= m_fixed;

    ExpenseSums ex;
    if (snap.summed) {
        ex = snap.summed->expenses;
    } else {
        for (auto pos : snap.expense_index.select(p.property, p.year, p.month)) {
            const ExpenseRec& e = snap.expenses[pos];
            ex.add(e, snap.settings(e.property_id));
        }
    }
    const double owner = ex.owner, by_pm = ex.by_pm;
    const double reduction = std::min(ex.reduction, pct);

    t.pm_percentage_gross = pct;
    t.pm_percentage_reduction = reduction;
    t.pm_percentage = pct - reduction;
    t.pm -= reduction;
    t.pm_clean -= reduction;
    t.net += reduction;

    t.owner_expenses = owner;
    t.pm_expenses = by_pm;
    t.expenses = owner + by_pm;

    t.pm_clean_gross = t.pm_clean;
    t.pm_clean = std::max(0.0, t.pm_clean_gross - by_pm);
    t.pm_final = t.pm_clean;
    t.final = t.net + by_pm - owner;
    return t;
}

PeriodTotals totals(const Snapshot& snap, const PeriodFilter& f) {
    return totals(snap, resolve(snap, f));
}

std::vector<const ExpenseRec*> filtered_expense_rows(const Snapshot& snap,
                                                     const ResolvedPeriod& p) {
    auto positions = snap.expense_index.select(p.property, p.year, p.month);
    std::vector<const ExpenseRec*> out;
    out.reserve(positions.size());
    for (auto pos : positions) out.push_back(&snap.expenses[pos]);
    // Newest day first, as days (stored dates come in several forms); a date
    // that cannot be read after every readable one.
    std::stable_sort(out.begin(), out.end(), [](const ExpenseRec* a, const ExpenseRec* b) {
        if (a->when.has_value() != b->when.has_value()) return a->when.has_value();
        if (a->when && *a->when != *b->when) return *a->when > *b->when;
        if (!a->when && a->date != b->date) return a->date > b->date;
        return a->id > b->id;
    });
    return out;
}

std::vector<const ExpenseRec*> filtered_expense_rows(const Snapshot& snap, const PeriodFilter& f) {
    return filtered_expense_rows(snap, resolve(snap, f));
}

PeriodTotals totals(Store& s, const PeriodFilter& f) { return totals(Snapshot::load(s), f); }

std::vector<std::pair<const char*, double>> fields(const PeriodTotals& t) {
    return {
        {"gross", t.gross},
        {"city_tax", t.city_tax},
        {"platform", t.platform},
        {"cedolare", t.cedolare},
        {"extra", t.extra},
        {"cleaning", t.cleaning},
        {"pm_booking_fixed", t.pm_booking_fixed},
        {"pm_monthly_fixed", t.pm_monthly_fixed},
        {"pm_percentage_gross", t.pm_percentage_gross},
        {"pm_percentage_reduction", t.pm_percentage_reduction},
        {"pm_percentage", t.pm_percentage},
        {"pm", t.pm},
        {"pm_clean_gross", t.pm_clean_gross},
        {"pm_clean", t.pm_clean},
        {"pm_final", t.pm_final},
        {"net", t.net},
        {"owner_expenses", t.owner_expenses},
        {"pm_expenses", t.pm_expenses},
        {"expenses", t.expenses},
        {"final", t.final},
    };
}

nlohmann::ordered_json to_json(const PeriodTotals& t) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (const auto& [key, v] : fields(t)) j[key] = v;
    return j;
}

}  // namespace rr
