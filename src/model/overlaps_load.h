// The overlaps command's own read of the bookings: only the stays the sweep
// pairs, each with only what a pair prints, packed small (a full record per
// stay would cost tens of megabytes on a large file).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/dates.h"
#include "model/overlaps.h"
#include "model/snapshot.h"

namespace rr {

class Store;

// One stay as the command prints it; its texts live in OverlapStays::texts.
struct OverlapStay {
    std::int64_t id = 0;
    std::int64_t property_id = 0;
    const std::string* imm = nullptr;  // the apartment's name, in heads.properties
    Date checkin_date;
    Date checkout_date;
    double gross = 0;
    std::size_t text = 0;  // where its texts start
};

struct OverlapStays {
    // The apartments, the settings and the pairs marked as no duplicate;
    // no booking, no expense.
    Snapshot heads;
    std::vector<OverlapStay> stays;  // ascending id
    std::vector<StaySpan> spans;     // of every stay, in its order
    std::string texts;               // each text as its length, then its bytes

    enum Text { guest, platform, source, checkin, checkout };
    std::string_view text(const OverlapStay& s, Text t) const;
};

// The stays of the overlap sweep (not cancelled, of an apartment that
// exists, readable dates with the check-out after the check-in), in
// ascending id, each with its id, apartment, dates (parsed and as stored),
// guest, platform, source and gross figure (none for a calendar event never
// edited). In one read transaction.
OverlapStays load_overlap_stays(Store& s);

// A pair of the stays, as OverlapPair of the records.
struct OverlapStayPair {
    const OverlapStay* first = nullptr;  // the lower id
    const OverlapStay* second = nullptr;
    OverlapKind kind = OverlapKind::overlap;
    Date first_night;
    int nights = 0;
    bool checked = false;
};

// As visit_overlaps of a snapshot, in the same order with the same count.
std::size_t visit_overlaps(const OverlapStays& st, std::optional<std::int64_t> property,
                           const std::function<bool(const OverlapStayPair&)>& visit);

}  // namespace rr
