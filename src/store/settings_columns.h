// The fourteen setting columns that `settings` and `property_settings` share:
// the schema, the seeding of an apartment's row and the model's reading of a
// row are all built from this one table.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "base/value.h"

namespace rr {

enum class SettingType { real, integer, text };

struct SettingColumn {
    const char* name;
    SettingType type;
    const char* global_default;    // SQL literal of the `settings` column
    const char* property_default;  // SQL literal of the `property_settings` column
    bool first_in_settings;        // in the first `settings` table, not added later
    bool first_in_property;        // in the first `property_settings` table
    bool added_to_property;        // added to older `property_settings` tables when missing
    bool seeded_from_global;       // the start-up seeding copies the global value
};

inline constexpr std::size_t SETTING_COLUMNS = 14;

// In the order of `property_settings`; `settings` has its first four first.
const std::array<SettingColumn, SETTING_COLUMNS>& setting_columns();

// "REAL", "INTEGER" or "TEXT".
const char* sql_type(SettingType t);
// "REAL DEFAULT 15": the column's declaration after its name.
std::string setting_decl(const SettingColumn& c, bool property);
// The value an SQL literal of the table stands for: 15.0, 0 or "percentage".
Value setting_default(const SettingColumn& c, bool property);

}  // namespace rr
