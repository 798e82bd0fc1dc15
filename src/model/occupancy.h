// How full the apartments were and at what price: nights sold against the
// nights the period offers, the room revenue of those nights, and from them
// occupancy, ADR (average daily rate) and RevPAR (revenue per available
// night). A stay is spread over its nights here, while the totals count a
// booking wholly in its check-in month.
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "model/snapshot.h"
#include "model/totals.h"

namespace rr {

struct OccupancyFigures {
    std::int64_t nights_available = 0;
    std::int64_t nights_sold = 0;  // distinct apartment-days covered
    double room_revenue = 0;

    // Nothing when the divisor is 0.
    std::optional<double> occupancy() const;  // a fraction: 0.5 for half
    std::optional<double> adr() const;
    std::optional<double> revpar() const;
};

struct PropertyOccupancy {
    std::int64_t property_id = 0;
    const std::string* name = nullptr;  // held by the snapshot
    OccupancyFigures figures;
};

struct OccupancyReport {
    std::int64_t days = 0;        // days of the period
    std::int64_t apartments = 0;  // of the choice
    OccupancyFigures total;
    // Each apartment of the choice in the store's order of names, then id.
    std::vector<PropertyOccupancy> properties;

    // The row of an apartment, or null when it is not in the choice.
    const PropertyOccupancy* of(std::int64_t property_id) const;
};

// The period read as the totals read it: the apartment choice (every
// apartment for ALL or a name that is not one), the year and the month.
// Counted are the bookings the overlaps finder counts (counted_stay), less
// the calendar events that count in no figure. With every year, the years run
// from the first to the last that holds a night of a counted booking of the
// chosen apartments (none: the period has no days).
OccupancyReport occupancy(const Snapshot& snap, const ResolvedPeriod& p);
OccupancyReport occupancy(const Snapshot& snap, const PeriodFilter& f);
// The same figures from a load of the stays alone (model/occupancy_load.h).
struct OccupancyLoad;
OccupancyReport occupancy(const OccupancyLoad& load, const ResolvedPeriod& p);
OccupancyReport occupancy(const OccupancyLoad& load, const PeriodFilter& f);

// "56,6 %" (one decimal, decimal comma), "—" for none.
std::string occupancy_text(std::optional<double> fraction);
// euro(v), "—" for none.
std::string euro_or_dash(std::optional<double> v);

// What the cards and lines say on hovering: the figures spread each stay
// over its nights, unlike the totals.
extern const char* const OCCUPANCY_NOTE;

// The four figures as the window and the exports show them, in this order:
// "Notti vendute", "Occupazione", "ADR", "RevPAR".
struct OccupancyLine {
    const char* title;
    std::string text;
    const char* tooltip;
};
inline constexpr std::size_t OCCUPANCY_LINES = 4;
std::vector<OccupancyLine> occupancy_lines(const OccupancyFigures& f);

// The JSON of the `occupancy` command: unrounded numbers, null where the
// divisor is 0.
nlohmann::ordered_json to_json(const OccupancyReport& r);

}  // namespace rr
