#include "model/settings_form.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "base/names.h"
#include "base/numbers.h"
#include "store/store.h"

namespace rr {

namespace {

// What the form makes of a setting column. The columns themselves, their
// order and their types are the store's one table of them.
enum class Kind { number, flag, mode, basis, fixed };

struct Place {
    const SettingColumn* col = nullptr;
    Kind kind = Kind::number;
    const char* entry = nullptr;                      // a number's entry field
    std::string SettingsFormTexts::*fixed = nullptr;  // a fixed amount's text
};

// The entry fields of the number columns, by column name.
const std::pair<std::string_view, const char*> ENTRIES[] = {
    {"platform", "platform"},
    {"booking_platform", "booking"},
    {"airbnb_platform", "airbnb"},
    {"pm", "pm"},
    {"cedolare", "cedolare"},
    {"cleaning", "cleaning"},
    {"city_tax_pppn", "tax"},
    {"tax_exempt_age", "tax_age"},
    {"tax_max_nights", "tax_max_nights"},
};

// Every setting column in the store's order, with its place in the form. A
// column the form has no place for is a programming error, caught at the
// first use rather than left out of the writes.
const std::vector<Place>& places() {
    static const std::vector<Place> out = [] {
        std::vector<Place> v;
        for (const SettingColumn& c : setting_columns()) {
            const std::string_view name = c.name;
            Place p;
            p.col = &c;
            for (const auto& [column, entry] : ENTRIES)
                if (column == name) p.entry = entry;
            if (p.entry && c.type != SettingType::text) {
                p.kind = Kind::number;
            } else if (name == "lodgify_children_exempt") {
                p.kind = Kind::flag;
            } else if (name == "pm_mode") {
                p.kind = Kind::mode;
            } else if (name == "pm_basis") {
                p.kind = Kind::basis;
            } else if (name == "pm_fixed_monthly") {
                p.kind = Kind::fixed;
                p.fixed = &SettingsFormTexts::fixed_monthly;
            } else if (name == "pm_fixed_booking") {
                p.kind = Kind::fixed;
                p.fixed = &SettingsFormTexts::fixed_booking;
            } else {
                throw std::logic_error("no place in the settings form for " + std::string(name));
            }
            v.push_back(p);
        }
        return v;
    }();
    return out;
}

// Shortest digits that read back to d, in plain decimal form.
std::string plain_decimal(double d) {
    char buf[400];  // the largest double has 309 digits
    auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
    return std::string(buf, res.ptr);
}

std::string entry_of(const SettingsFormTexts& f, const char* key) {
    auto it = f.entries.find(key);
    return it == f.entries.end() ? std::string() : it->second;
}

// "a, b, c" of the column names, each through `each`.
template <class F>
std::string column_list(F&& each) {
    std::string out;
    for (const SettingColumn& c : setting_columns()) {
        if (!out.empty()) out += ", ";
        out += each(std::string(c.name));
    }
    return out;
}

// Inserts the row with every setting column or replaces them all.
std::string upsert_sql(const std::string& table, const std::string& key) {
    std::string marks = column_list([](const std::string&) { return std::string("?"); });
    return "INSERT INTO " + table + " (" + key + ", " +
           column_list([](const std::string& n) { return n; }) + ") VALUES (?, " + marks +
           ") ON CONFLICT(" + key + ") DO UPDATE SET " +
           column_list([](const std::string& n) { return n + " = excluded." + n; });
}

}  // namespace

const std::vector<std::string>& settings_entry_keys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> out;
        for (const Place& p : places())
            if (p.kind == Kind::number) out.emplace_back(p.entry);
        return out;
    }();
    return keys;
}

std::string setting_number_text(const Value& v, bool real) {
    if (v.is_null()) return "0";
    if (v.is_text()) return v.as_text();
    if (v.is_int()) return std::to_string(v.as_int()) + (real ? ".0" : "");
    // What cannot be shown as a number counts as 0, as num reads it.
    const double d = std::isfinite(v.as_real()) ? v.as_real() : 0.0;
    std::string s = plain_decimal(d);
    if (real && s.find('.') == std::string::npos) s += ".0";
    return s;
}

SettingsFormTexts settings_form_texts(const Row& st) {
    SettingsFormTexts f;
    for (const Place& p : places()) {
        const Value& v = st.get(p.col->name);
        switch (p.kind) {
            case Kind::number:
                f.entries[p.entry] = setting_number_text(v, p.col->type == SettingType::real);
                break;
            case Kind::flag:
                f.children_exempt = whole(v) != 0;
                break;
            case Kind::mode:
                f.mode = ModeCode(v.text()).label();
                break;
            case Kind::basis:
                f.basis = BasisCode(v.text()).label();
                break;
            case Kind::fixed:
                // Always with a point, whatever the stored form.
                f.*p.fixed = setting_number_text(Value(num(v)), true);
                break;
        }
    }
    return f;
}

std::vector<Value> read_settings_form(const SettingsFormTexts& f) {
    std::vector<Value> out;
    out.reserve(places().size());
    for (const Place& p : places()) {
        switch (p.kind) {
            case Kind::number:
                if (p.col->type == SettingType::real)
                    out.emplace_back(num(entry_of(f, p.entry)));
                else
                    out.emplace_back(std::max<std::int64_t>(0, whole(entry_of(f, p.entry))));
                break;
            case Kind::flag:
                out.emplace_back(f.children_exempt ? 1 : 0);
                break;
            case Kind::mode:
                out.emplace_back(pm_mode_code(f.mode));
                break;
            case Kind::basis:
                out.emplace_back(pm_basis_code(f.basis));
                break;
            case Kind::fixed:
                out.emplace_back(num(f.*p.fixed));
                break;
        }
    }
    return out;
}

SettingsOutcome save_settings(Store& s, const PropMap& map, std::string_view choice,
                              const SettingsFormTexts& f) {
    SettingsOutcome out;
    Params params;
    std::string sql;
    if (choice.empty() || choice == ALL) {
        static const std::string global = upsert_sql("settings", "id");
        sql = global;
        params.emplace_back(1);
    } else if (auto pid = prop_id(map, choice)) {
        static const std::string own = upsert_sql("property_settings", "property_id");
        sql = own;
        params.emplace_back(*pid);
    } else {
        // Writing the defaults instead would change every other apartment.
        out.notice = {Notice::Kind::warning, SETTINGS_TITLE,
                      "L'appartamento selezionato non esiste più."};
        return out;
    }
    for (Value& v : read_settings_form(f)) params.push_back(std::move(v));
    s.run(sql, params);
    out.written = true;
    out.notice = {Notice::Kind::information, SETTINGS_TITLE, "Impostazioni salvate"};
    return out;
}

}  // namespace rr
