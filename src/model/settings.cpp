#include "model/settings.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <type_traits>
#include <variant>

#include "base/names.h"
#include "base/numbers.h"
#include "base/text.h"
#include "model/property_names.h"
#include "store/settings_columns.h"
#include "store/store.h"

namespace rr {

PropMap::PropMap(const std::vector<Entry>& read) {
    std::vector<PropertyName> named;
    named.reserve(read.size());
    for (const auto& [name, id] : read) named.push_back({name, "", id});
    const std::vector<std::string> shown = shown_property_names(named);
    std::vector<Entry> entries;
    entries.reserve(read.size());
    for (std::size_t i = 0; i < read.size(); ++i) entries.emplace_back(shown[i], read[i].second);
    build(std::move(entries), read, {});
}

void PropMap::build(std::vector<Entry> shown, const std::vector<Entry>& plain,
                    const std::vector<std::string>& cities) {
    entries_ = std::move(shown);
    by_name_.resize(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) by_name_[i] = static_cast<std::uint32_t>(i);
    std::stable_sort(by_name_.begin(), by_name_.end(), [this](std::uint32_t a, std::uint32_t b) {
        return entries_[a].first < entries_[b].first;
    });
    for (std::size_t i = 0; i < plain.size(); ++i)
        if (plain[i].first != entries_[i].first) shared_.push_back(plain[i]);
    // Sorted by name, the last read first within a name, then one per name.
    std::vector<Entry> last(shared_.rbegin(), shared_.rend());
    std::stable_sort(last.begin(), last.end(),
                     [](const Entry& a, const Entry& b) { return a.first < b.first; });
    last.erase(std::unique(last.begin(), last.end(),
                           [](const Entry& a, const Entry& b) { return a.first == b.first; }),
               last.end());
    shared_ = std::move(last);
    // Every apartment also by "NAME (#ID)"; the shown forms of a shared name,
    // for whoever must say that the plain name is not enough.
    std::unordered_map<std::string, int> by_city;
    for (std::size_t i = 0; i < cities.size(); ++i)
        if (!trim(cities[i]).empty()) ++by_city[plain[i].first + '\n' + trim(cities[i])];
    for (std::size_t i = 0; i < plain.size(); ++i) {
        forms_.emplace(property_shown_form(plain[i].first, "", plain[i].second), plain[i].second);
        // "NAME (CITY)" too, while no other of that name has that city.
        if (i < cities.size() && by_city[plain[i].first + '\n' + trim(cities[i])] == 1)
            forms_.emplace(property_shown_form(plain[i].first, cities[i], plain[i].second),
                           plain[i].second);
        if (plain[i].first != entries_[i].first) same_[plain[i].first].push_back(entries_[i].first);
    }
}

std::string property_shown_form(std::string_view name, std::string_view city, std::int64_t id) {
    const std::string c = trim(city);
    return std::string(name) + " (" + (c.empty() ? "#" + std::to_string(id) : c) + ")";
}

std::string same_name_text(std::string_view name, const std::vector<std::string>& forms) {
    std::string out = "Più immobili si chiamano " + std::string(name) + ": ";
    for (std::size_t i = 0; i < forms.size(); ++i) out += (i ? ", " : "") + forms[i];
    return out + ".";
}

std::vector<std::string> PropMap::same_name(std::string_view name) const {
    auto it = same_.find(std::string(name));
    return it == same_.end() ? std::vector<std::string>{} : it->second;
}

PropMap PropMap::from_rows(const std::vector<Row>& rows) {
    PropMap m;
    const std::vector<std::string> shown = shown_property_names(rows);
    std::vector<Entry> entries, plain;
    std::vector<std::string> cities;
    entries.reserve(rows.size());
    plain.reserve(rows.size());
    cities.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::int64_t id = whole(rows[i].get("id"));
        entries.emplace_back(shown[i], id);
        plain.emplace_back(rows[i].get("name").text(), id);
        cities.push_back(rows[i].get("city").text());
    }
    m.build(std::move(entries), plain, cities);
    return m;
}

std::optional<std::int64_t> PropMap::find(std::string_view name) const {
    auto less = [this](std::uint32_t pos, std::string_view n) { return entries_[pos].first < n; };
    auto it = std::lower_bound(by_name_.begin(), by_name_.end(), name, less);
    if (it != by_name_.end() && entries_[*it].first == name) return entries_[*it].second;
    if (auto f = forms_.find(std::string(name)); f != forms_.end()) return f->second;
    auto s = std::lower_bound(shared_.begin(), shared_.end(), name,
                              [](const Entry& e, std::string_view n) { return e.first < n; });
    if (s != shared_.end() && s->first == name) return s->second;
    return std::nullopt;
}

std::vector<std::string> PropMap::names() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const auto& e : entries_) out.push_back(e.first);
    return out;
}

const std::string* PropMap::shown(std::optional<std::int64_t> id) const {
    if (!id) return nullptr;
    for (const auto& e : entries_)
        if (e.second == *id) return &e.first;
    return nullptr;
}

PropsResult props(Store& s) {
    PropsResult r;
    r.rows = s.all("SELECT * FROM properties ORDER BY name");
    r.map = PropMap::from_rows(r.rows);
    return r;
}

std::optional<std::string> shown_property_name(Store& s, std::optional<std::int64_t> pid) {
    if (!pid) return std::nullopt;
    const PropsResult r = props(s);
    if (const std::string* n = r.map.shown(pid)) return *n;
    return std::nullopt;
}

std::optional<std::int64_t> prop_id(const PropMap& map, std::string_view choice) {
    if (choice.empty() || choice == ALL || choice == GENERAL) return std::nullopt;
    return map.find(choice);
}

namespace {

// Where Settings keeps each setting column, by the column's name.
using Member = std::variant<double Settings::*, std::int64_t Settings::*, ModeCode Settings::*,
                            BasisCode Settings::*>;

const std::array<Member, SETTING_COLUMNS>& members() {
    static const auto by_column = [] {
        const std::pair<std::string_view, Member> named[] = {
            {"platform", &Settings::platform},
            {"booking_platform", &Settings::booking_platform},
            {"airbnb_platform", &Settings::airbnb_platform},
            {"pm", &Settings::pm},
            {"cedolare", &Settings::cedolare},
            {"cleaning", &Settings::cleaning},
            {"city_tax_pppn", &Settings::city_tax_pppn},
            {"tax_exempt_age", &Settings::tax_exempt_age},
            {"tax_max_nights", &Settings::tax_max_nights},
            {"lodgify_children_exempt", &Settings::lodgify_children_exempt},
            {"pm_mode", &Settings::pm_mode},
            {"pm_basis", &Settings::pm_basis},
            {"pm_fixed_monthly", &Settings::pm_fixed_monthly},
            {"pm_fixed_booking", &Settings::pm_fixed_booking},
        };
        std::array<Member, SETTING_COLUMNS> out{};
        const auto& cols = setting_columns();
        for (std::size_t i = 0; i < cols.size(); ++i) {
            bool found = false;
            for (const auto& [name, m] : named) {
                if (name != cols[i].name) continue;
                out[i] = m;
                found = true;
            }
            if (!found) throw std::logic_error(std::string("no member for ") + cols[i].name);
        }
        return out;
    }();
    return by_column;
}

// A value read the way its column is read: num, whole or a fee code.
void assign(Settings& st, const Member& member, const Value& v) {
    std::visit(
        [&](auto m) {
            using T = std::remove_reference_t<decltype(st.*m)>;
            if constexpr (std::is_same_v<T, double>)
                st.*m = num(v);
            else if constexpr (std::is_same_v<T, std::int64_t>)
                st.*m = whole(v);
            else
                st.*m = v.is_text() ? T(v.as_text()) : T(v.text());
        },
        member);
}

}  // namespace

Settings Settings::table_defaults() {
    Settings st{Zero{}};
    const auto& cols = setting_columns();
    for (std::size_t i = 0; i < cols.size(); ++i)
        assign(st, members()[i], setting_default(cols[i], false));
    return st;
}

Settings::Settings() {
    static const Settings defaults = table_defaults();
    *this = defaults;
}

Settings Settings::from_row(const Row& row) {
    Settings st;
    const auto& cols = setting_columns();
    for (std::size_t i = 0; i < cols.size(); ++i) assign(st, members()[i], row.get(cols[i].name));
    return st;
}

Row setting(Store& s, std::optional<std::int64_t> pid) {
    if (pid && *pid != 0) {
        if (auto r = s.one("SELECT * FROM property_settings WHERE property_id = ?", {*pid}))
            return *r;
    }
    if (auto r = s.one("SELECT * FROM settings WHERE id = 1")) return *r;
    return Row();
}

double platform_pct(std::string_view platform, const Settings& st) {
    if (contains_folded(platform, "booking")) return st.booking_platform;
    if (contains_folded(platform, "airbnb")) return st.airbnb_platform;
    return st.platform;
}

namespace {

constexpr FeeChoice<FeeMode> MODES[] = {
    {FeeMode::percentage, "percentage", "Percentuale"},
    {FeeMode::fixed_monthly, "fixed_monthly", "Importo fisso mensile"},
    {FeeMode::fixed_booking, "fixed_booking", "Importo fisso per prenotazione"},
    {FeeMode::percentage_fixed_monthly, "percentage_fixed_monthly",
     "Percentuale + importo fisso mensile"},
    {FeeMode::percentage_fixed_booking, "percentage_fixed_booking",
     "Percentuale + importo fisso per prenotazione"},
};

constexpr FeeChoice<FeeBasis> BASES[] = {
    {FeeBasis::gross_after_tax, "gross_after_tax", "Lordo meno tassa di soggiorno"},
    {FeeBasis::minus_platform, "minus_platform", "Lordo meno tassa e commissione piattaforma"},
    {FeeBasis::minus_cedolare, "minus_cedolare", "Lordo meno tassa e cedolare secca"},
    {FeeBasis::minus_both, "minus_both", "Lordo meno tassa, commissione piattaforma e cedolare"},
};

std::span<const FeeChoice<FeeMode>> table_of(FeeMode) { return MODES; }
std::span<const FeeChoice<FeeBasis>> table_of(FeeBasis) { return BASES; }

template <class Kind>
const FeeChoice<Kind>& choice_of(Kind k) {
    for (const auto& c : table_of(k))
        if (c.kind == k) return c;
    throw std::logic_error("fee code outside its table");
}

template <class Kind>
std::vector<FeeOption> options_of() {
    std::vector<FeeOption> out;
    for (const auto& c : table_of(Kind{})) out.push_back({c.code, c.label});
    return out;
}

constexpr std::string_view UNKNOWN_PREFIX = "valore non riconosciuto (";

std::string unknown_code_label(std::string_view code) {
    return std::string(UNKNOWN_PREFIX) + std::string(code) + ")";
}

template <class Kind>
std::string code_of_label(std::string_view label) {
    for (const auto& c : table_of(Kind{}))
        if (label == c.label) return c.code;
    for (const auto& c : table_of(Kind{}))
        if (label == c.code) return c.code;
    // A stored code the program does not know, shown as such, stays as it is.
    if (label.starts_with(UNKNOWN_PREFIX) && label.ends_with(")") &&
        label.size() > UNKNOWN_PREFIX.size() + 1)
        return std::string(
            label.substr(UNKNOWN_PREFIX.size(), label.size() - UNKNOWN_PREFIX.size() - 1));
    return choice_of(default_fee(Kind{})).code;
}

}  // namespace

std::span<const FeeChoice<FeeMode>> fee_modes() { return MODES; }
std::span<const FeeChoice<FeeBasis>> fee_bases() { return BASES; }

template <class Kind>
FeeCode<Kind>::FeeCode(std::string_view stored) {
    if (stored.empty()) return;
    for (const auto& c : table_of(Kind{})) {
        if (stored == c.code) {
            kind_ = c.kind;
            return;
        }
    }
    kind_ = Kind::other;
    other_ = std::make_shared<const std::string>(stored);
}

template <class Kind>
std::string_view FeeCode<Kind>::code() const {
    if (kind_ == Kind::other) return other_ ? std::string_view(*other_) : std::string_view();
    return choice_of(kind_).code;
}

template <class Kind>
std::string FeeCode<Kind>::label() const {
    if (kind_ == Kind::other) return unknown_code_label(code());
    return choice_of(kind_).label;
}

template class FeeCode<FeeMode>;
template class FeeCode<FeeBasis>;

const std::vector<FeeOption>& pm_mode_options() {
    static const std::vector<FeeOption> opts = options_of<FeeMode>();
    return opts;
}

const std::vector<FeeOption>& pm_basis_options() {
    static const std::vector<FeeOption> opts = options_of<FeeBasis>();
    return opts;
}

std::string pm_mode_label(std::string_view code) { return std::string(ModeCode(code).label()); }
std::string pm_basis_label(std::string_view code) { return std::string(BasisCode(code).label()); }
std::string pm_mode_code(std::string_view label) { return code_of_label<FeeMode>(label); }
std::string pm_basis_code(std::string_view label) { return code_of_label<FeeBasis>(label); }

bool mode_has_percentage(FeeMode mode) {
    return mode == FeeMode::percentage || mode == FeeMode::percentage_fixed_monthly ||
           mode == FeeMode::percentage_fixed_booking;
}

bool mode_has_monthly(FeeMode mode) {
    return mode == FeeMode::fixed_monthly || mode == FeeMode::percentage_fixed_monthly;
}

bool mode_has_booking_fixed(FeeMode mode) {
    return mode == FeeMode::fixed_booking || mode == FeeMode::percentage_fixed_booking;
}

}  // namespace rr
