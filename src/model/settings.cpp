#include "model/settings.h"

#include "base/names.h"
#include "base/numbers.h"
#include "store/store.h"

namespace rr {

PropMap::PropMap(const std::vector<Entry>& read) {
    for (const auto& [name, id] : read) {
        auto it = at_.find(name);
        if (it == at_.end()) {
            at_.emplace(name, entries_.size());
            entries_.emplace_back(name, id);
        } else {
            entries_[it->second].second = id;
        }
    }
}

PropMap PropMap::from_rows(const std::vector<Row>& rows) {
    std::vector<Entry> read;
    read.reserve(rows.size());
    for (const auto& r : rows) read.emplace_back(r.get("name").text(), whole(r.get("id")));
    return PropMap(read);
}

std::optional<std::int64_t> PropMap::find(std::string_view name) const {
    auto it = at_.find(std::string(name));
    if (it == at_.end()) return std::nullopt;
    return entries_[it->second].second;
}

std::vector<std::string> PropMap::names() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const auto& e : entries_) out.push_back(e.first);
    return out;
}

PropsResult props(Store& s) {
    PropsResult r;
    r.rows = s.all("SELECT * FROM properties ORDER BY name");
    r.map = PropMap::from_rows(r.rows);
    return r;
}

std::optional<std::int64_t> prop_id(const PropMap& map, std::string_view choice) {
    if (choice.empty() || choice == ALL || choice == GENERAL) return std::nullopt;
    return map.find(choice);
}

Settings Settings::from_row(const Row& row) {
    Settings st;
    st.platform = num(row.get("platform"));
    st.booking_platform = num(row.get("booking_platform"));
    st.airbnb_platform = num(row.get("airbnb_platform"));
    st.pm = num(row.get("pm"));
    st.cedolare = num(row.get("cedolare"));
    st.cleaning = num(row.get("cleaning"));
    st.city_tax_pppn = num(row.get("city_tax_pppn"));
    st.tax_exempt_age = whole(row.get("tax_exempt_age"));
    st.tax_max_nights = whole(row.get("tax_max_nights"));
    st.lodgify_children_exempt = whole(row.get("lodgify_children_exempt"));
    st.pm_mode = row.get("pm_mode").text();
    st.pm_basis = row.get("pm_basis").text();
    st.pm_fixed_monthly = num(row.get("pm_fixed_monthly"));
    st.pm_fixed_booking = num(row.get("pm_fixed_booking"));
    return st;
}

std::string Settings::mode() const { return pm_mode.empty() ? "percentage" : pm_mode; }
std::string Settings::basis() const { return pm_basis.empty() ? "minus_platform" : pm_basis; }

Row setting(Store& s, std::optional<std::int64_t> pid) {
    if (pid && *pid != 0) {
        if (auto r = s.one("SELECT * FROM property_settings WHERE property_id = ?", {*pid}))
            return *r;
    }
    if (auto r = s.one("SELECT * FROM settings WHERE id = 1")) return *r;
    return Row();
}

namespace {

// word is lower case; only A to Z in text are folded.
bool contains_folded(std::string_view text, std::string_view word) {
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (word.size() > text.size()) return false;
    for (std::size_t i = 0; i + word.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < word.size() && fold(text[i + k]) == word[k]) ++k;
        if (k == word.size()) return true;
    }
    return false;
}

}  // namespace

double platform_pct(std::string_view platform, const Settings& st) {
    if (contains_folded(platform, "booking")) return st.booking_platform;
    if (contains_folded(platform, "airbnb")) return st.airbnb_platform;
    return st.platform;
}

const std::vector<FeeOption>& pm_mode_options() {
    static const std::vector<FeeOption> opts = {
        {"percentage", "Percentuale"},
        {"fixed_monthly", "Importo fisso mensile"},
        {"fixed_booking", "Importo fisso per prenotazione"},
        {"percentage_fixed_monthly", "Percentuale + importo fisso mensile"},
        {"percentage_fixed_booking", "Percentuale + importo fisso per prenotazione"},
    };
    return opts;
}

const std::vector<FeeOption>& pm_basis_options() {
    static const std::vector<FeeOption> opts = {
        {"gross_after_tax", "Lordo meno tassa di soggiorno"},
        {"minus_platform", "Lordo meno tassa e commissione piattaforma"},
        {"minus_cedolare", "Lordo meno tassa e cedolare secca"},
        {"minus_both", "Lordo meno tassa, commissione piattaforma e cedolare"},
    };
    return opts;
}

namespace {

std::string label_of(const std::vector<FeeOption>& opts, std::string_view code,
                     const char* fallback_code) {
    if (code.empty()) code = fallback_code;
    for (const auto& o : opts)
        if (code == o.code) return o.label;
    return std::string(code);
}

std::string code_of(const std::vector<FeeOption>& opts, std::string_view label,
                    const char* fallback_code) {
    for (const auto& o : opts)
        if (label == o.label) return o.code;
    for (const auto& o : opts)
        if (label == o.code) return o.code;
    return fallback_code;
}

}  // namespace

std::string pm_mode_label(std::string_view code) {
    return label_of(pm_mode_options(), code, "percentage");
}
std::string pm_basis_label(std::string_view code) {
    return label_of(pm_basis_options(), code, "minus_platform");
}
std::string pm_mode_code(std::string_view label) {
    return code_of(pm_mode_options(), label, "percentage");
}
std::string pm_basis_code(std::string_view label) {
    return code_of(pm_basis_options(), label, "minus_platform");
}

bool mode_has_percentage(std::string_view mode) {
    return mode == "percentage" || mode == "percentage_fixed_monthly" ||
           mode == "percentage_fixed_booking";
}

bool mode_has_monthly(std::string_view mode) {
    return mode == "fixed_monthly" || mode == "percentage_fixed_monthly";
}

}  // namespace rr
