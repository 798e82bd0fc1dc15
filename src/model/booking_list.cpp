#include "model/booking_list.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "base/numbers.h"
#include "base/text.h"

namespace rr {

namespace {

constexpr double EARLIEST = -std::numeric_limits<double>::infinity();

double date_key(const std::string& text) {
    auto d = parse_date(text);
    if (!d) return EARLIEST;
    return static_cast<double>(d->serial());
}

// Lower-cased sort text, accents left out as the Italian order has them
// ("Àttico" among the A); plain ASCII, the common case, without the Unicode
// tables.
std::string lower_key(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u >= 0x80) return text_fold(s);
        if (u >= 'A' && u <= 'Z') c = static_cast<char>(u - 'A' + 'a');
    }
    return out;
}

const std::string NO_NAME;

const std::string& name_of(const BookingRec& b) {
    if (b.imm) return *b.imm;
    return b.unassociated.empty() ? NO_NAME : b.unassociated;
}

// Column positions, as in booking_columns().
enum Col : int {
    C_ID,
    C_IMM,
    C_PLAT,
    C_GUEST,
    C_CI,
    C_CO,
    C_GROSS,
    C_TAX,
    C_FEE,
    C_PMCLEAN,
    C_CED,
    C_EXTRA,
    C_NET
};

bool is_text_column(int c) { return c == C_IMM || c == C_PLAT || c == C_GUEST; }

const std::string& text_of(const BookingRec& b, int c) {
    switch (c) {
        case C_IMM:
            return name_of(b);
        case C_PLAT:
            return b.platform;
        case C_GUEST:
            return b.guest;
        case C_CI:
            return b.checkin;
        default:
            return b.checkout;
    }
}

double amount_of(const BookingRec& b, int c) {
    const BookingFigures& f = b.figures;
    switch (c) {
        case C_GROSS:
            return f.gross;
        case C_TAX:
            return f.city_tax;
        case C_FEE:
            return f.platform;
        case C_PMCLEAN:
            return f.pm_clean;
        case C_CED:
            return f.cedolare;
        case C_EXTRA:
            return f.extra;
        default:
            return f.net;
    }
}

double number_key(const BookingRec& b, int c) {
    double k;
    if (c == C_ID)
        k = static_cast<double>(b.id);
    else if (c == C_CI)
        k = date_key(b.checkin);
    else if (c == C_CO)
        k = date_key(b.checkout);
    else
        k = amount_of(b, c);
    // A key that is no number would break the sort's ordering.
    return k != k ? EARLIEST : k;
}

// Equal keys keep ascending id in both directions; equal ids (only in made
// up lists) keep their order.
template <class Key>
bool before(const Key& ka, std::int64_t ida, const Key& kb, std::int64_t idb, bool desc) {
    if (ka < kb) return !desc;
    if (kb < ka) return desc;
    return ida < idb;
}

}  // namespace

const std::array<ListColumn, BOOKING_COLUMNS>& booking_columns() {
    static const std::array<ListColumn, BOOKING_COLUMNS> cols{{
        {"id", "ID", 40},
        {"imm", "Immobile", 150},
        {"plat", "Piattaforma", 90},
        {"guest", "Ospite", 120},
        {"ci", "Check-in", 85},
        {"co", "Check-out", 85},
        {"gross", "Lordo", 85},
        {"tax", "Tassa", 75},
        {"fee", "Piattaforma", 85},
        {"pmclean", "PM + pulizie", 100},
        {"ced", "Cedolare", 80},
        {"extra", "Extra", 70},
        {"net", "Netto", 90},
    }};
    return cols;
}

int booking_column_index(std::string_view key) {
    const auto& cols = booking_columns();
    for (std::size_t i = 0; i < cols.size(); ++i)
        if (key == cols[i].key) return static_cast<int>(i);
    return -1;
}

bool booking_name_column(std::size_t col) {
    return col < BOOKING_COLUMNS && is_text_column(static_cast<int>(col));
}

const std::array<ListColumn, SUMMARY_COLUMNS>& booking_summary_columns() {
    static const std::array<ListColumn, SUMMARY_COLUMNS> cols{{
        {"month", "Mese", 110},
        {"count", "Prenotazioni", 100},
        {"gross", "Lordo", 100},
        {"tax", "Tassa soggiorno", 105},
        {"platform", "Commissioni", 100},
        {"pmclean", "PM + pulizie", 105},
        {"expenses", "Spese", 90},
        {"net", "Netto finale", 120},
    }};
    return cols;
}

SortValue booking_sort_value(const BookingRec& b, const BookingFigures& f, std::string_view col) {
    if (col == "id") return static_cast<double>(b.id);
    if (col == "imm") return lower_key(name_of(b));
    if (col == "plat") return lower_key(b.platform);
    if (col == "guest") return lower_key(b.guest);
    if (col == "ci") return date_key(b.checkin);
    if (col == "co") return date_key(b.checkout);
    if (col == "gross") return f.gross;
    if (col == "tax") return f.city_tax;
    if (col == "fee") return f.platform;
    if (col == "pmclean") return f.pm_clean;
    if (col == "ced") return f.cedolare;
    if (col == "extra") return f.extra;
    if (col == "net") return f.net;
    return static_cast<double>(b.id);
}

void BookingSort::click(std::string_view column) {
    if (column == col) {
        desc = !desc;
    } else {
        col = std::string(column);
        desc = false;
    }
}

void sort_bookings(std::vector<const BookingRec*>& rows, const BookingSort& sort) {
    int c = booking_column_index(sort.col);
    if (c < 0) c = C_ID;
    const bool desc = sort.desc;
    if (is_text_column(c)) {
        // Keys apart from the rows, so the sort moves only small records.
        std::vector<std::string> keys;
        keys.reserve(rows.size());
        for (const BookingRec* r : rows) keys.push_back(lower_key(text_of(*r, c)));
        std::vector<std::uint32_t> idx(rows.size());
        for (std::uint32_t i = 0; i < idx.size(); ++i) idx[i] = i;
        std::stable_sort(idx.begin(), idx.end(), [&](std::uint32_t a, std::uint32_t b) {
            return before(keys[a], rows[a]->id, keys[b], rows[b]->id, desc);
        });
        std::vector<const BookingRec*> out;
        out.reserve(rows.size());
        for (std::uint32_t i : idx) out.push_back(rows[i]);
        rows = std::move(out);
        return;
    }
    struct Keyed {
        double key;
        std::int64_t id;
        const BookingRec* rec;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(rows.size());
    for (const BookingRec* r : rows) keyed.push_back({number_key(*r, c), r->id, r});
    std::stable_sort(keyed.begin(), keyed.end(), [desc](const Keyed& a, const Keyed& b) {
        return before(a.key, a.id, b.key, b.id, desc);
    });
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = keyed[i].rec;
}

void BookingOrder::clear() {
    snap_.reset();
    order_ = {};
    picked_ = {};
}

void BookingOrder::arrange(const std::shared_ptr<const Snapshot>& snap,
                           std::vector<const BookingRec*>& rows, const BookingSort& sort) {
    const std::vector<BookingRec>& all = snap->bookings;
    const BookingRec* base = all.data();
    for (const BookingRec* r : rows)
        if (r < base || r >= base + all.size()) return sort_bookings(rows, sort);

    const bool cached = snap_.lock() == snap && sort_ == sort;
    // A small part sorts faster on its own than the whole snapshot.
    if (!cached && rows.size() * 4 < all.size()) return sort_bookings(rows, sort);
    if (!cached) {
        std::vector<const BookingRec*> every;
        every.reserve(all.size());
        for (const BookingRec& b : all) every.push_back(&b);
        sort_bookings(every, sort);
        order_.clear();
        order_.reserve(every.size());
        for (const BookingRec* b : every) order_.push_back(static_cast<std::uint32_t>(b - base));
        picked_.assign(all.size(), 0);
        snap_ = snap;
        sort_ = sort;
    }
    // Equal records of a list are the same booking; listed once each.
    for (const BookingRec* r : rows) picked_[static_cast<std::size_t>(r - base)] = 1;
    std::size_t n = 0;
    for (std::uint32_t pos : order_)
        if (picked_[pos]) {
            picked_[pos] = 0;
            rows[n++] = &all[pos];
        }
    rows.resize(n);
}

std::array<std::vector<std::string>, BOOKING_COLUMNS> booking_widest_texts(
    const std::vector<const BookingRec*>& rows, std::size_t per_text_column) {
    std::array<std::vector<std::string>, BOOKING_COLUMNS> out;
    if (rows.empty() || per_text_column == 0) return out;
    std::int64_t max_id = 0;
    bool negative_id = false;
    constexpr int AMOUNTS = C_NET - C_GROSS + 1;
    double max_abs[AMOUNTS] = {}, min_value[AMOUNTS] = {};
    constexpr int TEXTS[] = {C_IMM, C_PLAT, C_GUEST, C_CI, C_CO};
    constexpr int TEXT_COUNT = 5;
    // The longest texts so far per text column, longest first, and the
    // length a text must pass to join them once they are full.
    std::vector<const std::string*> longest[TEXT_COUNT];
    std::size_t floor[TEXT_COUNT] = {};
    for (const BookingRec* r : rows) {
        const std::int64_t id = r->id;
        max_id = std::max(max_id, id < 0 ? -id : id);
        negative_id = negative_id || id < 0;
        const BookingFigures& f = r->figures;
        const double values[AMOUNTS] = {f.gross,    f.city_tax, f.platform, f.pm_clean,
                                        f.cedolare, f.extra,    f.net};
        for (int a = 0; a < AMOUNTS; ++a) {
            max_abs[a] = std::max(max_abs[a], values[a] < 0 ? -values[a] : values[a]);
            min_value[a] = std::min(min_value[a], values[a]);
        }
        const std::string* texts[TEXT_COUNT] = {&name_of(*r), &r->platform, &r->guest, &r->checkin,
                                                &r->checkout};
        for (int c = 0; c < TEXT_COUNT; ++c) {
            const std::string& t = *texts[c];
            auto& top = longest[c];
            if (top.size() == per_text_column && t.size() <= floor[c]) continue;
            auto at = std::find_if(top.begin(), top.end(),
                                   [&](const std::string* x) { return x->size() < t.size(); });
            top.insert(at, &t);
            if (top.size() > per_text_column) top.pop_back();
            floor[c] = top.back()->size();
        }
    }
    out[C_ID].push_back(std::to_string(negative_id ? -max_id : max_id));
    for (int a = 0; a < AMOUNTS; ++a)
        out[C_GROSS + a].push_back(euro(min_value[a] < 0 ? -max_abs[a] : max_abs[a]));
    for (int c = 0; c < TEXT_COUNT; ++c)
        for (const std::string* t : longest[c]) out[TEXTS[c]].push_back(*t);
    return out;
}

std::string booking_cell_text(const BookingRec& b, std::size_t col) {
    const BookingFigures& f = b.figures;
    switch (col) {
        case 0:
            return std::to_string(b.id);
        case 1:
            return name_of(b);
        case 2:
            return b.platform;
        case 3:
            return b.guest;
        case 4:
            return b.checkin;
        case 5:
            return b.checkout;
        case 6:
            // A stay in another currency: its amount as stated, until its
            // euros are entered (it counts in no figure meanwhile).
            if (!b.currency.empty() && b.availability_only) {
                std::string amount = euro(b.stated_gross);
                amount.resize(amount.size() - std::string_view(" \u20ac").size());
                return amount + " " + b.currency + " da convertire";
            }
            return euro(f.gross);
        case 7:
            return euro(f.city_tax);
        case 8:
            return euro(f.platform);
        case 9:
            return euro(f.pm_clean);
        case 10:
            return euro(f.cedolare);
        case 11:
            return euro(f.extra);
        case 12:
            return euro(f.net);
        default:
            return {};
    }
}

std::array<std::string, BOOKING_COLUMNS> booking_row_texts(const BookingRec& b) {
    std::array<std::string, BOOKING_COLUMNS> out;
    for (std::size_t i = 0; i < BOOKING_COLUMNS; ++i) out[i] = booking_cell_text(b, i);
    return out;
}

std::pair<std::string, std::string> change_booking_month(std::string_view month,
                                                         std::string_view year, int delta,
                                                         const Date& today) {
    std::int64_t m = reads_whole(month).value_or(today.month);
    std::int64_t y = reads_whole(year).value_or(today.year);
    m += delta;
    if (m < 1) {
        m = 12;
        --y;
    } else if (m > 12) {
        m = 1;
        ++y;
    }
    return {std::to_string(m), std::to_string(y)};
}

int summary_year(std::string_view year, const Date& today) {
    auto y = reads_whole(year);
    if (!y || *y < std::numeric_limits<int>::min() || *y > std::numeric_limits<int>::max())
        return today.year;
    return static_cast<int>(*y);
}

std::vector<MonthSummaryRow> booking_month_summary(const Snapshot& snap,
                                                   const std::string& property,
                                                   std::string_view year) {
    std::vector<MonthSummaryRow> rows;
    const int y = summary_year(year, snap.today);
    for (int m = 1; m <= 12; ++m) {
        PeriodFilter f{property, std::to_string(m), std::to_string(y)};
        std::size_t count = filtered_bookings(snap, f).size();
        if (count == 0) continue;
        rows.push_back({y, m, count, totals(snap, f)});
    }
    return rows;
}

std::array<std::string, SUMMARY_COLUMNS> summary_row_texts(const MonthSummaryRow& r) {
    char month[32];
    std::snprintf(month, sizeof month, "%02d/%04d", r.month, r.year);
    const PeriodTotals& t = r.totals;
    return {month,
            std::to_string(r.count),
            euro(t.gross),
            euro(t.city_tax),
            euro(t.platform),
            euro(t.pm_clean),
            euro(t.expenses),
            euro(t.final)};
}

BookingListTotal booking_list_total(const std::vector<const BookingRec*>& rows) {
    BookingListTotal t;
    for (const BookingRec* b : rows) {
        const BookingFigures& x = b->figures;
        ++t.count;
        t.gross += x.gross;
        t.city_tax += x.city_tax;
        t.platform += x.platform;
        t.pm += x.pm;
        t.net += x.net;
    }
    return t;
}

}  // namespace rr
