// The overlaps command's own read of the bookings: only the stays the sweep
// pairs, each with only what a pair prints.
#pragma once

#include "model/snapshot.h"

namespace rr {

class Store;

// A snapshot of the apartments, the settings and the pairs marked as no
// duplicate, whose bookings are only the stays of the overlap sweep (not
// cancelled, of an apartment that exists, readable dates with the check-out
// after the check-in), in ascending id, each with its id, apartment, dates
// (parsed and as stored), guest, platform, source and gross figure; no
// expense, no other figure. In one read transaction.
Snapshot load_overlap_stays(Store& s);

}  // namespace rr
