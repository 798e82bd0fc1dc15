// The apartments' records: adding, editing, deleting and loading them, with
// the checks and the messages that the Properties tab shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/notice.h"

namespace rr {

class Store;

// The texts of the apartment form, one per column except id. The city-tax
// period is its label ("Trimestrale"; empty: the default) and the due days
// a whole number of days (empty: the default).
struct PropertyFields {
    std::string name, address, owner, city, cin, cir, manager, beds, notes;
    std::string city_tax_period = {}, city_tax_due_days = {};
    // "ID appartamento Alloggiati": up to 6 letters or digits.
    std::string alloggiati_id = {};

    // Form order; keys are the column names.
    static const std::vector<std::string>& keys();
    std::string& operator[](std::string_view key);
    const std::string& operator[](std::string_view key) const;
    bool operator==(const PropertyFields&) const = default;
};

struct PropertyOutcome {
    bool written = false;
    Notice notice;
    std::optional<std::int64_t> id;  // the apartment written
};

inline constexpr const char* DELETE_PROPERTY_TITLE = "Elimina";
inline constexpr const char* DELETE_PROPERTY_QUESTION =
    "Eliminare immobile e impostazioni associate?";

// City, trimmed and lower-cased, is "ciampino".
bool is_ciampino(std::string_view city);

// Beds as stored: the number read from the text, truncated toward zero.
std::int64_t beds_of(std::string_view text);

// Inserts the apartment with the texts as typed and seeds its own settings
// from the global row. A name that another apartment already has (ignoring
// ASCII case and blanks at both ends) is refused.
PropertyOutcome add_property(Store& s, const PropertyFields& f);

// Rewrites the one selected apartment from the fields, trimmed. selected: the
// ids of the selected rows.
PropertyOutcome edit_property(Store& s, const std::vector<std::int64_t>& selected,
                              const PropertyFields& f);

// Removes the apartment's settings row and then the apartment, both kept in
// the bin, in one commit; its bookings, expenses and mappings stay.
void delete_property(Store& s, std::int64_t id);

struct LoadOutcome {
    Notice notice;
    std::optional<PropertyFields> fields;  // none: nothing to load
};

// The selected apartment's stored values as form texts (empty for empty or 0).
LoadOutcome load_property(Store& s, const std::vector<std::int64_t>& selected);

}  // namespace rr
