// The bin: rows the user deleted (bookings, expenses, apartments with their
// settings, owner contracts), each kind in a table of its own with every
// column of the row and the time of deletion, kept 30 days.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/dates.h"
#include "base/value.h"

namespace rr {

class Store;

enum class BinKind { booking, expense, property, contract, city_tax_payment };

inline constexpr int BIN_DAYS = 30;
// The name the bin's lines go under in the program's log.
inline constexpr const char* BIN_LOG_SOURCE = "Cestino";

struct BinTable {
    BinKind kind;
    const char* table;   // the bin's table
    const char* source;  // the table its rows come from
    const char* key;     // the source's key column
};

// The kinds, in the order the window lists kinds of equal time.
const std::vector<BinTable>& bin_tables();
const BinTable& bin_table(BinKind kind);
// An apartment's settings row, kept beside the apartment under its bin_id.
inline constexpr const char* BIN_PROPERTY_SETTINGS = "bin_property_settings";
// A booking's guests, kept beside the booking under its bin_id
// (booking_bin_id), still sealed as they were.
inline constexpr const char* BIN_GUESTS = "bin_guests";

// Creates the bin's tables and gives them every column their source has
// (a column a later migration adds to the source follows here). Part of the
// start-up migration; runs after the sources' own steps.
void migrate_bin(Store& s);
// The bin's tables in creation order.
const std::vector<std::string>& bin_table_names();

// Keeps the rows of one kind before they are deleted: the statements are
// built once for a whole deletion. keep() copies the source row of that key
// into the bin (nothing when no such row) and gives the bin_id.
class BinKeeper {
  public:
    BinKeeper(Store& s, BinKind kind);
    std::optional<std::int64_t> keep(const Value& key, const std::string& deleted_at);
    // Copies the apartment's settings row (when there is one) under bin_id.
    void keep_property_settings(const Value& property_id, std::int64_t bin_id);
    // Copies the booking's guests under bin_id and deletes them.
    void keep_guests(const Value& booking_id, std::int64_t bin_id);

  private:
    Store& s_;
    const BinTable& t_;
    std::string insert_;
    std::string settings_insert_;
    std::string guests_insert_;
};

// Copies a kept row back into its source table under its own key (the
// caller has checked that the key is free) and removes it from the bin.
void bin_put_back(Store& s, BinKind kind, std::int64_t bin_id);

// Removes the entries deleted before the day BIN_DAYS days before day, the
// deletion times read as days. An entry whose time reads as no day, or as a
// day after day, counts from the start of day from now on: it is stamped so
// and goes BIN_DAYS days later. Writes only when there is something to do;
// returns a line for the log about each entry stamped.
std::vector<std::string> bin_prune(Store& s, const Date& day);

}  // namespace rr
