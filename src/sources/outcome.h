// What one run of a booking source comes to, the same for every source: the
// counts of what it wrote, the texts it logged, the boxes it has to show.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model/notice.h"

namespace rr {

// A source counts only what it can meet: the providers link, merge and find
// deleted nothing, and leave those at zero.
struct SourceCounts {
    std::int64_t inserted = 0, updated = 0, linked = 0, merged = 0, cancelled = 0,
                 locally_deleted = 0, skipped = 0;
    bool operator==(const SourceCounts&) const = default;
};

struct SourceOutcome {
    bool completed = false;  // the bookings were read and stored
    bool cancelled = false;  // stopped by the user: logged, nothing to show
    bool refresh = false;    // something was written: the tabs must be redrawn
    SourceCounts counts;
    std::string path;     // the path that answered
    std::string summary;  // the "OK" log line, when completed
    // When not completed: the text logged ("ATTENZIONE" or "ERRORE").
    std::string problem;
    // The boxes to show, in order; none when quiet.
    std::vector<Notice> notices;

    void tell(Notice n) {
        if (n) notices.push_back(std::move(n));
    }
};

}  // namespace rr
