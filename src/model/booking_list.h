// The booking list of the bookings tab without its widgets: the columns, the
// sort keys and the stable sort, the month steps of the filter, and the
// rows of the monthly summary.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/dates.h"
#include "model/snapshot.h"
#include "model/totals.h"

namespace rr {

struct ListColumn {
    const char* key;
    const char* heading;
    int width;  // pixels
};

inline constexpr std::size_t BOOKING_COLUMNS = 13;
const std::array<ListColumn, BOOKING_COLUMNS>& booking_columns();
// Position of a column key, or -1.
int booking_column_index(std::string_view key);
// The columns of names (apartment, platform, guest), which may be cut when
// room is short; the others are always shown whole.
bool booking_name_column(std::size_t col);

inline constexpr std::size_t SUMMARY_COLUMNS = 8;
const std::array<ListColumn, SUMMARY_COLUMNS>& booking_summary_columns();

// A number, or a text compared byte by byte (UTF-8 keeps code point order).
using SortValue = std::variant<double, std::string>;

// The sort key of a booking in a column: texts lower-cased, dates by day
// with an unreadable date before every real one, amounts as computed.
SortValue booking_sort_value(const BookingRec& b, const BookingFigures& f, std::string_view col);
inline SortValue booking_sort_value(const BookingRec& b, std::string_view col) {
    return booking_sort_value(b, b.figures, col);
}

struct BookingSort {
    std::string col = "id";
    bool desc = true;

    // A click on a heading: the same column flips, a new one sorts ascending.
    void click(std::string_view column);
    bool operator==(const BookingSort&) const = default;
};

// Sorts by the column's key; equal keys stay in ascending id in both
// directions.
void sort_bookings(std::vector<const BookingRec*>& rows, const BookingSort& sort);

// The order of every booking of one snapshot under one sort, kept so that
// a filter change only picks its rows out of it instead of sorting again.
class BookingOrder {
  public:
    // Puts rows (bookings of snap) in the order of sort, as sort_bookings
    // does. A small part of the snapshot is sorted on its own; a large one
    // is picked out of the snapshot's whole order, worked out once per
    // snapshot and sort.
    void arrange(const std::shared_ptr<const Snapshot>& snap, std::vector<const BookingRec*>& rows,
                 const BookingSort& sort);
    // Forgets the order (and the snapshot).
    void clear();

  private:
    std::weak_ptr<const Snapshot> snap_;
    BookingSort sort_;
    std::vector<std::uint32_t> order_;  // positions in the snapshot's bookings
    std::vector<std::uint8_t> picked_;  // scratch, one flag per position
};

// The sums of a list of bookings, added in list order from the unrounded
// figures: the totals line under the bookings in their PDF.
struct BookingListTotal {
    std::size_t count = 0;
    double gross = 0;
    double city_tax = 0;
    double platform = 0;
    double pm = 0;
    double net = 0;
};
BookingListTotal booking_list_total(const std::vector<const BookingRec*>& rows);

// The texts that decide the width of each list column over rows: the
// highest id, each amount column's largest magnitude (signed when a value is
// negative), and the few longest texts (by bytes) of the other columns.
std::array<std::vector<std::string>, BOOKING_COLUMNS> booking_widest_texts(
    const std::vector<const BookingRec*>& rows, std::size_t per_text_column = 3);

// The text a booking shows in column col (0 to 12) of the list.
std::string booking_cell_text(const BookingRec& b, std::size_t col);
// The thirteen texts a booking shows in the list.
std::array<std::string, BOOKING_COLUMNS> booking_row_texts(const BookingRec& b);

// The filter after a month step: the month ("Tutti" counts as the current
// month) moves by delta across year ends; a year that is no whole number
// counts as the current one. Gives the month ("1".."12") and year texts.
std::pair<std::string, std::string> change_booking_month(std::string_view month,
                                                         std::string_view year, int delta,
                                                         const Date& today);

struct MonthSummaryRow {
    int year = 0;
    int month = 0;
    std::size_t count = 0;
    PeriodTotals totals;
};

// The year the summary covers: the year text as a whole number, else the
// current year.
int summary_year(std::string_view year, const Date& today);

// The twelve months of one year for the apartment choice, in calendar
// order, months without bookings left out.
std::vector<MonthSummaryRow> booking_month_summary(const Snapshot& snap,
                                                   const std::string& property,
                                                   std::string_view year);

std::array<std::string, SUMMARY_COLUMNS> summary_row_texts(const MonthSummaryRow& r);

}  // namespace rr
