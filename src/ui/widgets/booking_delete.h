// The delete of bookings that the bookings list and the overlaps window
// share.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class QWidget;

namespace rr {

class TabContext;

// The delete of "Elimina selezionate" for these bookings: the question, the
// delete, the refresh, the log entry and the closing information. after runs
// right after the refresh. False when nothing was deleted.
bool delete_bookings_asked(TabContext& ctx, QWidget* parent, const std::vector<std::int64_t>& ids,
                           const std::function<void()>& after = {});

}  // namespace rr
