// Bookings of one apartment that share a night (the same stay imported twice,
// or an overbooking), and the dates that the figures cannot place: found
// across every source at once, since no single channel sees the others.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/dates.h"
#include "model/dashboard_rows.h"
#include "model/snapshot.h"

namespace rr {

class Store;

enum class OverlapKind { duplicate, overlap };
// "duplicate" / "overlap", as the command line writes them.
const char* overlap_kind_code(OverlapKind k);
// "Possibile doppione" / "Sovrapposizione", as the window shows them.
const char* overlap_kind_label(OverlapKind k);

// One stay as the sweep sees it: a counted booking whose check-out is after
// its check-in. Nights are the days from check-in (included) to check-out
// (excluded).
struct Stay {
    std::int64_t id = 0;
    std::int64_t property_id = 0;
    Date checkin;
    Date checkout;
    std::uint32_t pos = 0;  // the caller's own index of the record
};

// The stay of a booking that takes part in the figures of nights: not
// cancelled, of an apartment that exists, readable dates, check-out after
// check-in; nothing otherwise.
std::optional<Stay> counted_stay(const BookingRec& b);

// Two stays of one apartment sharing at least one night; a and b are
// positions in the stays (put in id order), a the one with the lower id.
struct StayOverlap {
    std::size_t a = 0;
    std::size_t b = 0;
    Date first_night;
    int nights = 0;
    OverlapKind kind = OverlapKind::overlap;
};

// Every overlapping pair of the stays: each apartment's stays sorted by
// check-in, then one sweep that keeps the stays still running, so a stay
// inside a long one and a third crossing both give all three pairs. Puts
// stays in id order in place and gives the pairs to visit, by apartment and
// first night, until it returns false; gives the number of pairs, counted on
// to the end. Costs one step per pair only while visiting.
std::size_t sweep_overlaps(std::vector<Stay>& stays,
                           const std::function<bool(const StayOverlap&)>& visit);
std::vector<StayOverlap> sweep_overlaps(std::vector<Stay>& stays);

struct OverlapPair {
    const BookingRec* first = nullptr;  // the lower id
    const BookingRec* second = nullptr;
    OverlapKind kind = OverlapKind::overlap;
    Date first_night;
    int nights = 0;
    bool checked = false;  // marked as no duplicate, and unchanged since
};

// Pairs a report keeps (a file where hundreds of bookings of one apartment
// share their nights has a pair for each two of them); the count stays exact.
inline constexpr std::size_t OVERLAP_PAIRS_KEPT = 5000;

// The pairs of a snapshot (of one apartment when property is given) in the
// order of the apartment's name (then its id), first shared night, lower id,
// higher id, checked ones included, to visit until it returns false. Gives
// the number of unchecked pairs in all.
std::size_t visit_overlaps(const Snapshot& snap, std::optional<std::int64_t> property,
                           const std::function<bool(const OverlapPair&)>& visit);

struct OverlapReport {
    // The overlapping pairs, checked ones included, in the order of
    // visit_overlaps; the first OVERLAP_PAIRS_KEPT of them.
    std::vector<OverlapPair> pairs;
    std::size_t unchecked = 0;  // every unchecked pair, kept or not
    // Counted bookings first (ascending id), then expenses (ascending id).
    std::vector<DateProblem> dates;

    // The kept unchecked pairs of one apartment choice (every apartment for
    // ALL or a name that is not one).
    std::vector<const OverlapPair*> open_pairs(const Snapshot& snap,
                                               const std::string& property) const;
    // The kept unchecked pairs a booking is in (none when it is in none).
    std::vector<const OverlapPair*> pairs_of(std::int64_t booking_id) const;
    bool in_open_pair(std::int64_t booking_id) const;

  private:
    friend OverlapReport find_overlaps(const Snapshot& snap);
    std::optional<std::size_t> position(std::int64_t booking_id) const;

    // For each position in the snapshot's bookings, its unchecked pairs:
    // members_[offsets_[pos] .. offsets_[pos + 1]) are indexes in pairs.
    const std::vector<BookingRec>* bookings_ = nullptr;
    std::vector<std::uint32_t> offsets_;
    std::vector<std::uint32_t> members_;
};

// Works out the report of a snapshot (Snapshot::overlaps() keeps it).
OverlapReport find_overlaps(const Snapshot& snap);

// "⚠ N coppie sovrapposte, M date da correggere", each part only when
// not 0; empty when both are 0.
std::string overlap_warning_text(std::size_t pairs, std::size_t dates);
std::string overlap_warning_text(const OverlapReport& r);

// What a booking's id in the list says on hovering: the other booking of
// each unchecked pair it is in; empty when none.
std::string overlap_tooltip(const OverlapReport& r, std::int64_t booking_id);

// The window's list of pairs, one line each.
inline constexpr std::size_t OVERLAP_COLUMNS = 6;
const std::array<TableColumn, OVERLAP_COLUMNS>& overlap_columns();
std::array<std::string, OVERLAP_COLUMNS> overlap_row_texts(const OverlapPair& p);

// The two bookings of a pair side by side: these fields of each.
inline constexpr std::size_t OVERLAP_FIELDS = 7;
const std::array<const char*, OVERLAP_FIELDS>& overlap_booking_fields();
std::array<std::string, OVERLAP_FIELDS> overlap_booking_texts(const BookingRec& b);

inline constexpr std::size_t DATE_PROBLEM_COLUMNS = 5;
const std::array<TableColumn, DATE_PROBLEM_COLUMNS>& date_problem_columns();
std::array<std::string, DATE_PROBLEM_COLUMNS> date_problem_texts(const DateProblem& d);

// The booking to propose for deletion: the one no synchronisation brought
// (external_id empty after trimming); the second when both or neither.
const BookingRec* deletion_proposal(const OverlapPair& p);

// "Non è un doppione": stores the pair with both bookings' apartment and
// dates as they are now, replacing an earlier mark. Throws when either
// booking no longer exists.
void mark_not_duplicate(Store& s, std::int64_t first_id, std::int64_t second_id);

// The unchecked pairs of the store as (lower id, higher id), for telling the
// pairs a synchronisation or import made. Reads only what the sweep needs.
// Sorted, each pair once: tens of thousands of pairs are cheaper to sort than
// to keep in a tree.
using OverlapKeys = std::vector<std::pair<std::int64_t, std::int64_t>>;
// property: that apartment's pairs alone.
OverlapKeys overlap_keys(Store& s, std::optional<std::int64_t> property = std::nullopt);
OverlapKeys overlap_keys(const Snapshot& snap);
// Pairs in after that were not in before.
std::size_t count_new_overlaps(const OverlapKeys& before, const OverlapKeys& after);
std::size_t count_new_overlaps(const OverlapKeys& before, Store& after,
                               std::optional<std::int64_t> property = std::nullopt);

// A booking as stored before a run changed it: what its place in the sweep
// depends on.
struct StayBefore {
    std::optional<std::int64_t> property_id;
    std::optional<Date> checkin;
    std::optional<Date> checkout;
    bool cancelled = false;  // its status is one of the excluded words
};
// From the stored cells: property_id (may be null), checkin, checkout,
// external_status.
StayBefore stay_before(const Value& property_id, std::string_view checkin,
                       std::string_view checkout, std::string_view status);

// The bookings one run wrote, for telling the pairs it made from those that
// were there before it: a new pair has a booking the run wrote (the others
// did not change), so only the apartments the run wrote are read again, and
// nothing is read before the run.
class RunOverlaps {
  public:
    // A booking the run inserted into that apartment.
    void inserted(std::int64_t id, std::int64_t property);
    // A booking the run changed, now in that apartment (none when it has
    // none); was: as stored before the run's first change of it.
    void changed(std::int64_t id, std::optional<std::int64_t> property, const StayBefore& was);
    const std::vector<std::int64_t>& apartments() const { return apartments_; }
    // The unchecked pairs of the store in those apartments that were not
    // unchecked pairs before the run.
    std::size_t count_new(Store& s) const;

  private:
    // The ids inserted, as runs of consecutive ids (first -> last): an
    // import's inserts follow one another, so a file of any length takes a
    // few entries.
    std::map<std::int64_t, std::int64_t> inserted_;
    std::unordered_map<std::int64_t, StayBefore> changed_;  // only ids not inserted
    std::vector<std::int64_t> apartments_;                  // ascending
    void wrote_into(std::optional<std::int64_t> property);
    bool was_inserted(std::int64_t id) const;
    bool wrote(std::int64_t id) const { return was_inserted(id) || changed_.count(id) > 0; }
};

// "Sovrapposizioni nuove: N", the last line of a run's summary; empty when
// n is 0 (no line then).
std::string new_overlaps_line(std::size_t n);

}  // namespace rr
