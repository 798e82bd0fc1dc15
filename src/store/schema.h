// The current schema and the start-up migration steps.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace rr {

class Store;

// Creates what is missing and brings an older file up to the current schema;
// every step is safe to repeat. Runs inside the caller's transaction.
void migrate(Store& s);

// Every table of the current schema with its columns in file order, as the
// migration's own statements create them (read from their text once, no
// database built).
const std::vector<std::pair<std::string, std::vector<std::string>>>& schema_columns();

// (name, declared type) of each column that the statements (CREATE TABLE,
// ALTER TABLE ... ADD COLUMN; others pass) give table, read from their text
// as SQLite would make them.
std::vector<std::pair<std::string, std::string>> columns_told(
    const std::vector<std::string>& statements, const std::string& table);

// The figure columns of owner_settlements: the period totals' keys, in their
// order, so a closed month holds every figure of its statement.
inline constexpr const char* SETTLEMENT_FIGURE_COLUMNS[] = {"gross",
                                                            "city_tax",
                                                            "platform",
                                                            "cedolare",
                                                            "extra",
                                                            "cleaning",
                                                            "pm_booking_fixed",
                                                            "pm_monthly_fixed",
                                                            "pm_percentage_gross",
                                                            "pm_percentage_reduction",
                                                            "pm_percentage",
                                                            "pm",
                                                            "pm_clean_gross",
                                                            "pm_clean",
                                                            "pm_final",
                                                            "net",
                                                            "owner_expenses",
                                                            "pm_expenses",
                                                            "expenses",
                                                            "final"};

inline constexpr const char* LODGIFY_BASE_URL = "https://api.lodgify.com";

}  // namespace rr

namespace rr {

// True when a start would change the file: a table, column or index is
// missing, or a rule that runs at every start finds rows to change. Only
// reads, so a start with nothing to do never waits for another writer.
bool migration_needed(Store& s);
// The part of migration_needed after the columns: the index and the rules
// that run at every start.
bool start_rules_pending(Store& s);

}  // namespace rr
