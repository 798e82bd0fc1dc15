// One read of the store per refresh: everything the period views compute
// from, with each booking's figures worked out once.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/dates.h"
#include "base/value.h"
#include "model/calc.h"
#include "model/settings.h"

namespace rr {

class Store;

struct BookingRec {
    std::int64_t id = 0;
    std::optional<std::int64_t> property_id;
    std::optional<std::string> imm;  // the property's name; none when it no longer exists
    std::string platform;
    std::string guest;
    std::string checkin;  // as stored
    std::string checkout;
    std::string external_status;
    bool cancelled = false;  // left out of every list and total
    BookingInput input;
    BookingFigures figures;  // calc under the property's effective settings
};

struct ExpenseRec {
    std::int64_t id = 0;
    std::optional<std::int64_t> property_id;  // none for a general expense
    std::optional<std::string> imm;
    std::string date;  // as stored
    std::string category;
    std::string description;
    double amount = 0;
    std::string charged_to;  // as stored; missing reads as "owner"
    bool by_pm = false;      // charged_to, lower-cased, is "pm"
    std::optional<Date> when;
};

// Positions of records (ascending) by property and by check-in or expense
// date, so a period is picked without scanning every record.
class PeriodIndex {
  public:
    void reserve(std::size_t n);
    void add(std::uint32_t pos, std::optional<std::int64_t> pid, std::optional<Date> date);

    // Positions of the rows that pass the property test (when pid is given)
    // and the date tests, ascending. year / month: the resolved values, or
    // nothing for every year / every month.
    std::vector<std::uint32_t> select(std::optional<std::int64_t> pid, std::optional<int> year,
                                      std::optional<int> month) const;

  private:
    struct Item {
        std::uint32_t pos;
        bool dated;
        int year;
        int month;
    };
    std::vector<std::uint32_t> all_;
    std::vector<std::uint32_t> undated_;
    std::vector<Item> dated_;
    std::map<int, std::vector<Item>> by_year_;
    std::unordered_map<std::int64_t, std::vector<Item>> by_prop_;
};

class Snapshot {
  public:
    // Reads properties, settings, bookings, expenses and contracts once.
    // today: the current date for the rules that need one (default: now).
    static Snapshot load(Store& s, std::optional<Date> today = std::nullopt);

    Date today;

    std::vector<Row> properties;  // by name, byte order
    PropMap prop_map;
    std::unordered_map<std::int64_t, std::string> names_by_id;

    Row global_row;
    Settings global;
    std::unordered_map<std::int64_t, Row> property_rows;
    std::unordered_map<std::int64_t, Settings> property_settings;

    std::vector<BookingRec> bookings;                 // ascending id, cancelled ones included
    std::vector<ExpenseRec> expenses;                 // ascending id
    std::unordered_map<std::int64_t, Row> contracts;  // by property id

    PeriodIndex booking_index;  // bookings not cancelled, by check-in
    PeriodIndex expense_index;  // every expense, by date

    // Effective settings of a property: its own row, else the global one.
    const Row& setting_row(std::optional<std::int64_t> pid) const;
    const Settings& settings(std::optional<std::int64_t> pid) const;
    std::optional<std::string> property_name(std::optional<std::int64_t> pid) const;
};

// The status words that leave a booking out of every figure (exact, after
// lower-casing A to Z only).
bool is_cancelled_status(std::string_view status);

}  // namespace rr
