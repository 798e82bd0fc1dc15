#include "model/list_search.h"

#include <algorithm>

#include "base/dates.h"
#include "base/names.h"
#include "base/text.h"

namespace rr {

namespace {

template <class Rec>
void narrow_rows(const std::vector<Rec>& all, const SearchTexts& texts,
                 std::vector<const Rec*>& rows, std::string_view key) {
    if (all.empty()) {
        rows.clear();
        return;
    }
    const Rec* base = all.data();
    std::erase_if(rows, [&](const Rec* r) {
        const auto pos = static_cast<std::size_t>(r - base);
        return pos >= texts.size() || !texts.holds(pos, key);
    });
}

}  // namespace

std::string search_key(std::string_view typed) {
    std::string kept;
    kept.reserve(typed.size());
    for (char c : typed)
        if (static_cast<unsigned char>(c) >= 0x20 && c != '\x7f') kept.push_back(c);
    std::string out;
    append_folded(out, trim(kept));
    return out;
}

std::string search_result_text(std::size_t found, int chosen_month, std::size_t in_month) {
    if (found == 0) return "nessun risultato";
    std::string t = std::to_string(found) + (found == 1 ? " risultato" : " risultati");
    if (chosen_month < 1 || chosen_month > 12) return t;
    std::string month = month_name(chosen_month);
    if (!month.empty()) month[0] = static_cast<char>(month[0] - 'A' + 'a');
    return t + " in tutti i mesi, " + std::to_string(in_month) + " in " + month;
}

void add_search_texts(SearchTexts& texts, const BookingRec& b) {
    texts.add({b.guest, b.imm ? std::string_view(*b.imm) : std::string_view(), b.platform});
}

void add_search_texts(SearchTexts& texts, const ExpenseRec& e) {
    texts.add(
        {e.imm ? std::string_view(*e.imm) : std::string_view(GENERAL), e.category, e.description});
}

SearchTexts booking_search_texts(const Snapshot& snap) {
    SearchTexts t;
    t.reserve(snap.bookings.size(), snap.bookings.size() * 48);
    for (const BookingRec& b : snap.bookings) add_search_texts(t, b);
    return t;
}

SearchTexts expense_search_texts(const Snapshot& snap) {
    SearchTexts t;
    t.reserve(snap.expenses.size(), snap.expenses.size() * 64);
    for (const ExpenseRec& e : snap.expenses) add_search_texts(t, e);
    return t;
}

void ListSearch::narrow(const std::shared_ptr<const Snapshot>& snap,
                        std::vector<const BookingRec*>& rows, std::string_view typed) {
    const std::string key = search_key(typed);
    if (key.empty() || !snap) return;
    const SearchTexts* texts = &snap->booking_texts;
    if (texts->size() != snap->bookings.size()) {
        if (snap_.lock() != snap || !bookings_) {
            made_ = booking_search_texts(*snap);
            snap_ = snap;
            bookings_ = true;
        }
        texts = &made_;
    }
    narrow_rows(snap->bookings, *texts, rows, key);
}

void ListSearch::narrow(const std::shared_ptr<const Snapshot>& snap,
                        std::vector<const ExpenseRec*>& rows, std::string_view typed) {
    const std::string key = search_key(typed);
    if (key.empty() || !snap) return;
    const SearchTexts* texts = &snap->expense_texts;
    if (texts->size() != snap->expenses.size()) {
        if (snap_.lock() != snap || bookings_) {
            made_ = expense_search_texts(*snap);
            snap_ = snap;
            bookings_ = false;
        }
        texts = &made_;
    }
    narrow_rows(snap->expenses, *texts, rows, key);
}

void ListSearch::clear() {
    snap_.reset();
    made_ = SearchTexts();
}

}  // namespace rr
