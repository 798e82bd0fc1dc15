// The occupancy calendar without its widgets: which stays an apartment's row
// shows, where each bar starts and ends in half-days of the shown range, and
// how many apartments are occupied on each day.
//
// A stay runs from the middle of its check-in day to the middle of its
// check-out day, so on a turnover day the leaving and the arriving guest
// each take half of the cell. Positions are counted in half-days from the
// start of the range: day i of the range covers [2i, 2i + 2).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/dates.h"
#include "model/snapshot.h"

namespace rr {

// The colour family of a bar: the platform text as the commission rule reads
// it, Booking before Airbnb, whoever entered the booking; a booking of no
// known platform is `manual` when entered by hand (no external source),
// `other` when it came from a channel or a file.
enum class StayColour : std::uint8_t { booking, airbnb, vrbo_expedia, other, manual };
inline constexpr int STAY_COLOURS = 5;

StayColour stay_colour(std::string_view platform, std::string_view external_source);
// The legend's text of a colour family.
const char* stay_colour_label(StayColour c);
// The legend's text of the bars of an overlapping pair still to be checked.
inline constexpr const char* OVERLAP_LABEL = "Sovrapposta da verificare";

// The nights of a booking the calendar counts: not cancelled, of an
// apartment that exists, both dates readable and check-out after check-in.
// Gives the check-in and check-out day serials.
std::optional<std::pair<std::int64_t, std::int64_t>> counted_nights(const BookingRec& b);

struct CalendarStay {
    std::int64_t checkin = 0;   // day serial
    std::int64_t checkout = 0;  // day serial, after checkin
    std::uint32_t pos = 0;      // in the snapshot's bookings
    StayColour colour = StayColour::other;
};

struct CalendarRow {
    std::int64_t property_id = 0;
    const std::string* name = nullptr;  // held by the snapshot
    std::vector<CalendarStay> stays;    // by check-in, then booking id
    std::int64_t longest = 0;           // most nights of one stay
};

// The counted stays of a snapshot by apartment, worked out once per
// snapshot. Holds pointers into the snapshot: valid while it lives.
class CalendarIndex {
  public:
    static CalendarIndex build(const Snapshot& snap);

    // One row per property of the snapshot, in its (name) order.
    const std::vector<CalendarRow>& rows() const { return rows_; }
    // The row of an apartment, or -1.
    int row_of(std::int64_t property_id) const;

  private:
    std::vector<CalendarRow> rows_;
};

// The days shown: `days` days from the serial `first`.
struct CalendarRange {
    std::int64_t first = 0;
    int days = 0;
    std::int64_t end() const { return first + days; }
    bool operator==(const CalendarRange&) const = default;
};

// `count` whole months from the first of year/month.
CalendarRange calendar_months(int year, int month, int count);
// "Dicembre 2026", or "Dicembre 2026 – Febbraio 2027" over several months.
std::string calendar_title(int year, int month, int count);
// The month `delta` months away, across year ends: (year, month).
std::pair<int, int> step_month(int year, int month, int delta);

// 0 Monday .. 6 Sunday.
int weekday(std::int64_t serial);
// One letter per weekday ("L", "M", "M", "G", "V", "S", "D").
const char* weekday_letter(std::int64_t serial);

// Whether a booking id is in an overlapping pair still to be checked.
using OverlapTest = std::function<bool(std::int64_t booking_id)>;

struct CalendarBar {
    int row = 0;             // place in the rows asked for
    std::uint32_t pos = 0;   // in the snapshot's bookings
    int x0 = 0;              // half-days from the range start, clipped to [0, 2 * days]
    int x1 = 0;              // after x0
    bool cut_left = false;   // the stay began before the range
    bool cut_right = false;  // it ends after the range
    StayColour colour = StayColour::other;
    bool overlap = false;
    // Stays of one apartment that share a night are drawn one above the
    // other: the bar's lane and the lanes of its group of colliding stays
    // (1 when it collides with none).
    int lane = 0;
    int lanes = 1;
    bool operator==(const CalendarBar&) const = default;
};

// The bars of the rows `rows` (indexes into index.rows(), in display
// order) that reach into the range, row by row and by check-in. overlap may
// be empty (no bar is marked).
std::vector<CalendarBar> calendar_bars(const CalendarIndex& index, const Snapshot& snap,
                                       const std::vector<int>& rows, const CalendarRange& range,
                                       const OverlapTest& overlap);

// For each day of the range, how many of the rows have a counted night on
// it (two stays of one apartment on the same night count once).
std::vector<int> calendar_occupancy(const CalendarIndex& index, const std::vector<int>& rows,
                                    const CalendarRange& range);

// The bar under a point of a row: x in half-days from the range start.
// Bars of the row must be the ones calendar_bars gave; the later bar wins
// where two overlap. Null when the point is on a free half-day.
const CalendarBar* bar_at(const std::vector<CalendarBar>& bars, int row, double x);

// The hover text of a booking: guest, platform, source, dates, nights,
// gross and net.
std::string stay_tooltip(const BookingRec& b);

}  // namespace rr
