// The settings form without its widgets: the texts it shows for a settings
// row, reading them back, and writing the global row or an apartment's own.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"
#include "model/property_records.h"
#include "model/settings.h"
#include "store/settings_columns.h"

namespace rr {

class Store;

inline constexpr const char* SETTINGS_TITLE = "Impostazioni";

// The form as shown: the nine entry fields by key, the check box, the texts
// of the mode and basis drop-downs and the two fixed amounts. It stands for
// the fourteen columns of setting_columns(), in their order.
struct SettingsFormTexts {
    std::map<std::string, std::string> entries;  // keys: settings_entry_keys()
    bool children_exempt = false;
    std::string mode;   // a mode label, or a stored code outside the table
    std::string basis;  // likewise for the basis
    std::string fixed_monthly;
    std::string fixed_booking;

    bool operator==(const SettingsFormTexts&) const = default;
};

// Keys of the nine entry fields, in form order: platform, booking, airbnb,
// pm, cedolare, cleaning, tax, tax_age, tax_max_nights.
const std::vector<std::string>& settings_entry_keys();

// A stored value as the form writes it: a number in its shortest exact
// decimal form, never with an exponent; `real` keeps at least one decimal
// (15 gives "15.0"), otherwise a whole number shows none ("10"). Text shows
// as stored, a missing value as "0".
std::string setting_number_text(const Value& v, bool real);

// The form for an effective settings row.
SettingsFormTexts settings_form_texts(const Row& st);

// The fourteen values the form stands for, in setting_columns() order
// (the store's table of setting columns):
// unreadable numbers are 0, the age and night limit whole and never
// negative, labels turned into codes.
std::vector<Value> read_settings_form(const SettingsFormTexts& f);

struct SettingsOutcome {
    bool written = false;
    Notice notice;
};

// Writes the form: for ALL (or an empty choice) into the global row, for an
// apartment into its own row, creating it when missing. A choice that names
// no apartment any more writes nothing.
SettingsOutcome save_settings(Store& s, const PropMap& map, std::string_view choice,
                              const SettingsFormTexts& f);

}  // namespace rr
