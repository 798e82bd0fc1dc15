// The one writer of the bookings table: every insert, change and removal of
// a booking, by every source, the booking form and the bin, is made here,
// from one list of the table's columns. A new column is added to
// BookingRow and to booking_row_columns(), and every writer stores it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/value.h"

namespace rr {

class Store;

// A row of bookings without its id. Each member starts as the schema's
// default for its column, so a row that leaves a column alone stores what
// an insert naming no value for it would.
struct BookingRow {
    Value property_id;
    Value platform;
    Value guest;
    Value checkin;
    Value checkout;
    Value gross;
    Value clean_income;
    Value platform_pct;
    Value pm_pct;
    Value cedolare_pct;
    Value manual_platform;
    Value manual_pm;
    Value clean_cost;
    Value extra;
    Value notes;
    Value created;
    Value city_tax = 0;
    Value guests = 1;
    Value external_id;
    Value external_source;
    Value external_property_id;
    Value external_status;
    Value last_synced_at;
    Value manual_override = 0;
    Value adults_taxable = 0;
    Value minors_taxable = 0;
    Value minors_exempt = 0;
    Value other_exempt = 0;
    Value ical_feed;
    Value city_tax_collected_by = "manager";
    Value stay_code;
    Value currency = "EUR";
    Value rent_collected_by = "manager";
};

using BookingField = Value BookingRow::*;

struct BookingRowColumn {
    const char* name;
    BookingField field;
};

// Every column the writer stores, in the table's order; the id is the
// table's own (autoincrement), given only back by the bin.
const std::vector<BookingRowColumn>& booking_row_columns();
const char* booking_row_column(BookingField f);

// Columns and their new values, for a change.
using BookingSet = std::vector<std::pair<BookingField, Value>>;

// The rows a change or removal touches: the one with that id (any row when
// id is null) whose columns in `also` equal their values (a null value:
// the column is null) and whose flags in `unset` are null or 0.
struct BookingMatch {
    Value id;
    BookingSet also;
    std::vector<BookingField> unset;
};
inline BookingMatch booking_with_id(Value id, BookingSet also = {},
                                    std::vector<BookingField> unset = {}) {
    return BookingMatch{std::move(id), std::move(also), std::move(unset)};
}
// The rows of any id that match.
inline BookingMatch bookings_where(BookingSet also, std::vector<BookingField> unset = {}) {
    return BookingMatch{Value(), std::move(also), std::move(unset)};
}

// The row read back by column name (a row of bookings or of the bin's copy):
// columns it lacks keep their defaults.
BookingRow booking_row_of(const Row& r);

// Inserts the row and gives its id, its values moved into the statement. A
// booking already stored under the same source and identifier fails with
// the unique index's StoreError, and a failed insert leaves r as it was.
std::int64_t insert_booking_row(Store& s, BookingRow&& r);
// Inserts the row under an id of its own (the bin giving a booking back).
void insert_booking_row_as(Store& s, const Value& id, BookingRow&& r);
// Sets those columns of the matching rows; gives how many rows changed.
std::int64_t update_booking_rows(Store& s, const BookingMatch& m, const BookingSet& set);
// The same columns of r as the values.
BookingSet booking_set(const BookingRow& r, const std::vector<BookingField>& fields);
// Removes the matching rows; gives how many went.
std::int64_t delete_booking_rows(Store& s, const BookingMatch& m);

}  // namespace rr
