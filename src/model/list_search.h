// The "Cerca" field of the booking and expense lists: a row stays when one of
// its texts contains the typed text, letter case and accents ignored. Bookings are searched in
// guest, apartment and platform; expenses in apartment (as the list shows it), category and
// description.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/search_texts.h"
#include "model/snapshot.h"

namespace rr {

// The typed text as it is compared: lower-cased, spaces at either end and
// control characters left out. Empty: every row stays.
std::string search_key(std::string_view typed);

// The searchable texts of every booking (expense) of snap, by position, as
// Snapshot::load makes them while it reads the records.
SearchTexts booking_search_texts(const Snapshot& snap);
SearchTexts expense_search_texts(const Snapshot& snap);
void add_search_texts(SearchTexts& texts, const BookingRec& b);
void add_search_texts(SearchTexts& texts, const ExpenseRec& e);

// The line beside the field once something is typed: "nessun risultato",
// "1 risultato", "14 risultati"; with every month searched and one month
// chosen, also how many of them are in that month ("14 risultati in tutti i
// mesi, 2 in marzo").
std::string search_result_text(std::size_t found, int chosen_month = 0, std::size_t in_month = 0);

// Narrows rows (records of one snapshot) to those that hold the typed text,
// in their order. Uses the snapshot's texts; for a snapshot put together
// without them (not loaded from the store) makes them at its first search
// and keeps them until the next snapshot.
class ListSearch {
  public:
    void narrow(const std::shared_ptr<const Snapshot>& snap, std::vector<const BookingRec*>& rows,
                std::string_view typed);
    void narrow(const std::shared_ptr<const Snapshot>& snap, std::vector<const ExpenseRec*>& rows,
                std::string_view typed);
    // Forgets the texts it made (and the snapshot).
    void clear();

  private:
    std::weak_ptr<const Snapshot> snap_;
    bool bookings_ = true;
    SearchTexts made_;
};

}  // namespace rr
