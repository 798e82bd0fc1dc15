#include "model/list_search.h"

#include <algorithm>

#include "base/names.h"
#include "base/text.h"

namespace rr {

namespace {

// Between two texts of one record: no typed key holds it, so a key never
// matches across two texts.
constexpr char GAP = '\x1f';

// Lower-cases s onto out: plain ASCII byte by byte, the rest through the
// Unicode tables.
void append_lower(std::string& out, std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t j = i;
        while (j < s.size() && static_cast<unsigned char>(s[j]) < 0x80) ++j;
        for (std::size_t k = i; k < j; ++k) {
            char c = s[k];
            out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
        }
        if (j == s.size()) break;
        std::size_t e = j;
        while (e < s.size() && static_cast<unsigned char>(s[e]) >= 0x80) ++e;
        out += text_lower(s.substr(j, e - j));
        i = e;
    }
}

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
    append_lower(out, trim(kept));
    return out;
}

SearchTexts SearchTexts::of_bookings(const Snapshot& snap) {
    SearchTexts t;
    t.ends_.reserve(snap.bookings.size());
    std::size_t bytes = 0;
    for (const BookingRec& b : snap.bookings)
        bytes += b.guest.size() + b.platform.size() + (b.imm ? b.imm->size() : 0) + 3;
    t.text_.reserve(bytes);
    for (const BookingRec& b : snap.bookings) {
        append_lower(t.text_, b.guest);
        t.text_.push_back(GAP);
        if (b.imm) append_lower(t.text_, *b.imm);
        t.text_.push_back(GAP);
        append_lower(t.text_, b.platform);
        t.text_.push_back(GAP);
        t.ends_.push_back(static_cast<std::uint32_t>(t.text_.size()));
    }
    return t;
}

SearchTexts SearchTexts::of_expenses(const Snapshot& snap) {
    SearchTexts t;
    t.ends_.reserve(snap.expenses.size());
    for (const ExpenseRec& e : snap.expenses) {
        // The apartment as the list shows it, "Spesa generale" included.
        append_lower(t.text_, e.imm ? std::string_view(*e.imm) : std::string_view(GENERAL));
        t.text_.push_back(GAP);
        append_lower(t.text_, e.category);
        t.text_.push_back(GAP);
        append_lower(t.text_, e.description);
        t.text_.push_back(GAP);
        t.ends_.push_back(static_cast<std::uint32_t>(t.text_.size()));
    }
    return t;
}

bool SearchTexts::holds(std::size_t pos, std::string_view key) const {
    const std::size_t begin = pos == 0 ? 0 : ends_[pos - 1], end = ends_[pos];
    return std::string_view(text_).substr(begin, end - begin).find(key) != std::string_view::npos;
}

const SearchTexts& ListSearch::texts_of(const std::shared_ptr<const Snapshot>& snap,
                                        bool bookings) {
    if (snap_.lock() != snap || bookings_ != bookings) {
        texts_ = bookings ? SearchTexts::of_bookings(*snap) : SearchTexts::of_expenses(*snap);
        snap_ = snap;
        bookings_ = bookings;
    }
    return texts_;
}

void ListSearch::narrow(const std::shared_ptr<const Snapshot>& snap,
                        std::vector<const BookingRec*>& rows, std::string_view typed) {
    const std::string key = search_key(typed);
    if (key.empty() || !snap) return;
    narrow_rows(snap->bookings, texts_of(snap, true), rows, key);
}

void ListSearch::narrow(const std::shared_ptr<const Snapshot>& snap,
                        std::vector<const ExpenseRec*>& rows, std::string_view typed) {
    const std::string key = search_key(typed);
    if (key.empty() || !snap) return;
    narrow_rows(snap->expenses, texts_of(snap, false), rows, key);
}

void ListSearch::clear() {
    snap_.reset();
    texts_ = SearchTexts();
}

}  // namespace rr
