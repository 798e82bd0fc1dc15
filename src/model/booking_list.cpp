#include "model/booking_list.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "base/numbers.h"
#include "base/text.h"

namespace rr {

namespace {

double date_key(const std::string& text) {
    auto d = parse_date(text);
    if (!d) return -std::numeric_limits<double>::infinity();
    return static_cast<double>(d->serial());
}

bool less(const SortValue& a, const SortValue& b) {
    // Every column yields one kind of key, so mixed kinds never meet.
    if (a.index() != b.index()) return a.index() < b.index();
    return a < b;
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
    if (col == "imm") return b.imm ? text_lower(*b.imm) : std::string();
    if (col == "plat") return text_lower(b.platform);
    if (col == "guest") return text_lower(b.guest);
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
    struct Keyed {
        SortValue key;
        const BookingRec* rec;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(rows.size());
    for (const BookingRec* r : rows) keyed.push_back({booking_sort_value(*r, sort.col), r});
    const bool desc = sort.desc;
    std::stable_sort(keyed.begin(), keyed.end(), [desc](const Keyed& a, const Keyed& b) {
        if (less(a.key, b.key)) return !desc;
        if (less(b.key, a.key)) return desc;
        return a.rec->id < b.rec->id;
    });
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = keyed[i].rec;
}

std::string booking_cell_text(const BookingRec& b, std::size_t col) {
    const BookingFigures& f = b.figures;
    switch (col) {
        case 0:
            return std::to_string(b.id);
        case 1:
            return b.imm ? *b.imm : std::string();
        case 2:
            return b.platform;
        case 3:
            return b.guest;
        case 4:
            return b.checkin;
        case 5:
            return b.checkout;
        case 6:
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

}  // namespace rr
