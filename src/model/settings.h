// The property list, the effective settings of a property and the tables of
// property-manager fee options.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/value.h"

namespace rr {

class Store;

// Property names in selector order, each mapped to a property id. A name
// shared by several properties stands once, at its first place, and maps to
// the id read last.
class PropMap {
  public:
    using Entry = std::pair<std::string, std::int64_t>;

    PropMap() = default;
    // From (name, id) pairs in reading order.
    explicit PropMap(const std::vector<Entry>& read);
    // From `properties` rows in reading order (columns name and id).
    static PropMap from_rows(const std::vector<Row>& rows);

    std::optional<std::int64_t> find(std::string_view name) const;
    bool contains(std::string_view name) const { return find(name).has_value(); }
    std::vector<std::string> names() const;
    const std::vector<Entry>& entries() const { return entries_; }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

  private:
    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t> at_;
};

struct PropsResult {
    std::vector<Row> rows;  // every `properties` row, by name in byte order
    PropMap map;
};

// Reads every property ordered by name and builds the map.
PropsResult props(Store& s);

// The id a selector's choice stands for: nothing for an empty text, ALL,
// GENERAL and any name not in the map.
std::optional<std::int64_t> prop_id(const PropMap& map, std::string_view choice);

// The fourteen setting columns of a `settings` or `property_settings` row,
// read through num / whole / text. A default-constructed value carries the
// defaults of the global settings table.
struct Settings {
    double platform = 15;
    double booking_platform = 15;
    double airbnb_platform = 14;
    double pm = 20;
    double cedolare = 21;
    double cleaning = 0;
    double city_tax_pppn = 0;
    std::int64_t tax_exempt_age = 0;
    std::int64_t tax_max_nights = 0;
    std::int64_t lodgify_children_exempt = 0;
    std::string pm_mode = "percentage";  // as stored; may be empty
    std::string pm_basis = "minus_platform";
    double pm_fixed_monthly = 0;
    double pm_fixed_booking = 0;

    // Missing or unreadable columns read as 0 / empty text.
    static Settings from_row(const Row& row);

    // The mode and basis in force: the stored code, or the default when empty.
    std::string mode() const;
    std::string basis() const;
};

// The effective settings row: the property's own `property_settings` row, or
// the global row 1 when pid is nothing, 0 or has no row of its own.
Row setting(Store& s, std::optional<std::int64_t> pid);
inline Settings settings_of(Store& s, std::optional<std::int64_t> pid) {
    return Settings::from_row(setting(s, pid));
}

// Commission percent of a platform text: Booking first, then Airbnb, else
// the generic percent.
double platform_pct(std::string_view platform, const Settings& st);

struct FeeOption {
    const char* code;
    const char* label;
};

const std::vector<FeeOption>& pm_mode_options();
const std::vector<FeeOption>& pm_basis_options();

// Labels of codes: unknown codes show as themselves, empty gives the
// default's label.
std::string pm_mode_label(std::string_view code);
std::string pm_basis_label(std::string_view code);
// Codes of labels (or of codes): anything else gives the default code.
std::string pm_mode_code(std::string_view label);
std::string pm_basis_code(std::string_view label);

// True for the three modes that carry a percentage fee.
bool mode_has_percentage(std::string_view mode);
// True for the two modes that carry a monthly fixed fee.
bool mode_has_monthly(std::string_view mode);

}  // namespace rr
