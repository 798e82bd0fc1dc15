// The occupancy command's own read of the bookings: only the columns its
// figures use, straight into compact stays, with no booking record and no
// text it does not print.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "model/snapshot.h"
#include "model/totals.h"

namespace rr {

class Store;

// A booking the occupancy figures count: not cancelled, of an apartment that
// exists, readable dates with the check-out after the check-in, not a
// calendar event that counts in no figure.
struct OccupancyStay {
    std::int64_t property_id = 0;
    std::int32_t checkin = 0;  // day serials
    std::int32_t checkout = 0;
    double base = 0;  // the booking's figures' base
};

struct OccupancyLoad {
    Snapshot heads;                    // apartments, settings, contracts; no bookings
    std::vector<OccupancyStay> stays;  // ascending booking id
};

// The stays the period's figures can use: of the chosen apartment, and with
// a year chosen those with a night in it (its month, when one is chosen).
// In one read transaction.
OccupancyLoad load_occupancy(Store& s, const PeriodFilter& f,
                             std::optional<Date> today = std::nullopt);

}  // namespace rr
