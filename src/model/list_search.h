// The "Cerca" field of the booking and expense lists: a row stays when one of
// its texts contains the typed text, letter case ignored (accents count as
// typed). Bookings are searched in guest, apartment and platform; expenses in
// apartment, category and description.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/snapshot.h"

namespace rr {

// The typed text as it is compared: lower-cased, spaces at either end and
// control characters left out. Empty: every row stays.
std::string search_key(std::string_view typed);

// The searchable texts of every record of one snapshot, lower-cased once, so
// that a key press only scans. Positions are those in the snapshot's
// bookings (expenses).
class SearchTexts {
  public:
    static SearchTexts of_bookings(const Snapshot& snap);
    static SearchTexts of_expenses(const Snapshot& snap);

    // Whether record pos holds key (a search_key, not empty) in one text.
    bool holds(std::size_t pos, std::string_view key) const;
    std::size_t size() const { return ends_.size(); }

  private:
    std::string text_;                 // every record's texts, one after the other
    std::vector<std::uint32_t> ends_;  // where each record's texts end in text_
};

// Narrows rows (records of one snapshot) to those that hold the typed text,
// in their order. The lower-cased texts are made at the first search of a
// snapshot and kept until the next one.
class ListSearch {
  public:
    void narrow(const std::shared_ptr<const Snapshot>& snap, std::vector<const BookingRec*>& rows,
                std::string_view typed);
    void narrow(const std::shared_ptr<const Snapshot>& snap, std::vector<const ExpenseRec*>& rows,
                std::string_view typed);
    // Forgets the texts (and the snapshot).
    void clear();

  private:
    const SearchTexts& texts_of(const std::shared_ptr<const Snapshot>& snap, bool bookings);

    std::weak_ptr<const Snapshot> snap_;
    bool bookings_ = true;
    SearchTexts texts_;
};

}  // namespace rr
