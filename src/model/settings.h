// The property list, the effective settings of a property and the tables of
// property-manager fee options.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/value.h"

namespace rr {

class Store;

// Every property in selector order under the name it is shown by (see
// shown_property_names), each mapped to its id. A name shared by several
// properties also finds, as it stands, the id read last.
class PropMap {
  public:
    using Entry = std::pair<std::string, std::int64_t>;

    PropMap() = default;
    // From (name, id) pairs in reading order; shared names are told apart by id.
    explicit PropMap(const std::vector<Entry>& read);
    // From `properties` rows in reading order (columns name, id and city).
    static PropMap from_rows(const std::vector<Row>& rows);

    // The id of a shown name, of "NAME (#ID)" of any apartment or "NAME
    // (CITY)" of the one of that name and city; a plain
    // name shared by several finds the id read last (a caller that must not
    // guess asks same_name first).
    std::optional<std::int64_t> find(std::string_view name) const;
    bool contains(std::string_view name) const { return find(name).has_value(); }
    // The shown forms of the apartments when more than one has this exact
    // name, in reading order; empty otherwise.
    std::vector<std::string> same_name(std::string_view name) const;
    std::vector<std::string> names() const;
    // The shown name of property id, or null when it is not in the map.
    const std::string* shown(std::optional<std::int64_t> id) const;
    const std::vector<Entry>& entries() const { return entries_; }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

  private:
    void build(std::vector<Entry> shown, const std::vector<Entry>& plain,
               const std::vector<std::string>& cities);

    std::vector<Entry> entries_;          // shown names
    std::vector<std::uint32_t> by_name_;  // positions in entries_, sorted by name
    std::vector<Entry> shared_;           // plain shared names, sorted, with the last id
    std::unordered_map<std::string, std::int64_t> forms_;  // "NAME (#ID)" of every one
    // A plain name shared by several: their shown names, in reading order.
    std::unordered_map<std::string, std::vector<std::string>> same_;
};

// "Casa Blu (Roma)"; "Casa Blu (#12)" without a city.
std::string property_shown_form(std::string_view name, std::string_view city, std::int64_t id);
// "Più immobili si chiamano Casa Blu: Casa Blu (Roma), Casa Blu (Milano)."
std::string same_name_text(std::string_view name, const std::vector<std::string>& forms);

struct PropsResult {
    std::vector<Row> rows;  // every `properties` row, by name in byte order
    PropMap map;
};

// Reads every property ordered by name and builds the map.
PropsResult props(Store& s);

// The shown name of property pid read from the store, or nothing for none
// or a vanished one.
std::optional<std::string> shown_property_name(Store& s, std::optional<std::int64_t> pid);

// The id a selector's choice stands for: nothing for an empty text, ALL,
// GENERAL and any name not in the map.
std::optional<std::int64_t> prop_id(const PropMap& map, std::string_view choice);

// Property-manager fee modes and bases of the percentage fee; `other`
// stands for any stored code outside the tables.
enum class FeeMode : std::uint8_t {
    percentage,
    fixed_monthly,
    fixed_booking,
    percentage_fixed_monthly,
    percentage_fixed_booking,
    other
};
enum class FeeBasis : std::uint8_t {
    gross_after_tax,
    minus_platform,
    minus_cedolare,
    minus_both,
    other
};

// The code missing or empty codes read as.
constexpr FeeMode default_fee(FeeMode) { return FeeMode::percentage; }
constexpr FeeBasis default_fee(FeeBasis) { return FeeBasis::minus_platform; }

template <class Kind>
struct FeeChoice {
    Kind kind;
    const char* code;   // as stored
    const char* label;  // as the settings form shows it
};

// The one table of each kind, in the order of the settings selector.
std::span<const FeeChoice<FeeMode>> fee_modes();
std::span<const FeeChoice<FeeBasis>> fee_bases();

// A stored mode or basis code: one of its table's, or any other text kept as
// it was stored (shared, so copying never copies the text). An empty code
// reads as the default.
template <class Kind>
class FeeCode {
  public:
    FeeCode() = default;
    FeeCode(std::string_view stored);
    FeeCode(const char* stored) : FeeCode(std::string_view(stored)) {}
    FeeCode(const std::string& stored) : FeeCode(std::string_view(stored)) {}

    Kind kind() const { return kind_; }
    // The table's code, or the stored text of another code.
    std::string_view code() const;
    // The table's label; another code shows as "valore non riconosciuto
    // (fixed_weekly)", which code_of_label reads back as that code.
    std::string label() const;
    bool operator==(const FeeCode& o) const { return kind_ == o.kind_ && code() == o.code(); }
    bool operator==(Kind k) const { return kind_ == k; }

  private:
    Kind kind_ = default_fee(Kind{});
    std::shared_ptr<const std::string> other_;
};

using ModeCode = FeeCode<FeeMode>;
using BasisCode = FeeCode<FeeBasis>;

// The fourteen setting columns of a `settings` or `property_settings` row,
// read through num / whole / the fee tables. A default-constructed value
// carries the defaults of the global settings table.
struct Settings {
    Settings();

    double platform = 0;
    double booking_platform = 0;
    double airbnb_platform = 0;
    double pm = 0;
    double cedolare = 0;
    double cleaning = 0;
    double city_tax_pppn = 0;
    std::int64_t tax_exempt_age = 0;
    std::int64_t tax_max_nights = 0;
    std::int64_t lodgify_children_exempt = 0;
    ModeCode pm_mode;
    BasisCode pm_basis;
    double pm_fixed_monthly = 0;
    double pm_fixed_booking = 0;

    // Missing or unreadable columns read as 0 / the default code.
    static Settings from_row(const Row& row);

    // The codes in force: the stored code, or the default when empty.
    std::string_view mode() const { return pm_mode.code(); }
    std::string_view basis() const { return pm_basis.code(); }

  private:
    struct Zero {};
    explicit Settings(Zero) {}
    static Settings table_defaults();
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

// The fee tables as (code, label) pairs.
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
bool mode_has_percentage(FeeMode mode);
// True for the two modes that carry a monthly fixed fee.
bool mode_has_monthly(FeeMode mode);
// True for the two modes that carry a fixed fee per booking.
bool mode_has_booking_fixed(FeeMode mode);

}  // namespace rr
