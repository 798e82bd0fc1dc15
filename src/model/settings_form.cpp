#include "model/settings_form.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/names.h"
#include "base/numbers.h"
#include "store/store.h"

namespace rr {

namespace {

// How a column is shown in the form and read back from it.
enum class Kind { real, whole, flag, mode, basis, fixed_monthly, fixed_booking };

struct Column {
    const char* name;   // in `settings` and `property_settings`
    const char* entry;  // key of its entry field, for the nine entries
    Kind kind;
};

// The fourteen setting columns, in form order: the one list that the form,
// the reading and the writes go by.
const Column COLUMNS[] = {
    {"platform", "platform", Kind::real},
    {"booking_platform", "booking", Kind::real},
    {"airbnb_platform", "airbnb", Kind::real},
    {"pm", "pm", Kind::real},
    {"cedolare", "cedolare", Kind::real},
    {"cleaning", "cleaning", Kind::real},
    {"city_tax_pppn", "tax", Kind::real},
    {"tax_exempt_age", "tax_age", Kind::whole},
    {"tax_max_nights", "tax_max_nights", Kind::whole},
    {"lodgify_children_exempt", nullptr, Kind::flag},
    {"pm_mode", nullptr, Kind::mode},
    {"pm_basis", nullptr, Kind::basis},
    {"pm_fixed_monthly", nullptr, Kind::fixed_monthly},
    {"pm_fixed_booking", nullptr, Kind::fixed_booking},
};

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
    for (const Column& c : COLUMNS) {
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
        for (const Column& c : COLUMNS)
            if (c.entry) out.emplace_back(c.entry);
        return out;
    }();
    return keys;
}

const std::vector<std::string>& setting_columns() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const Column& c : COLUMNS) out.emplace_back(c.name);
        return out;
    }();
    return names;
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
    for (const Column& c : COLUMNS) {
        const Value& v = st.get(c.name);
        switch (c.kind) {
            case Kind::real:
            case Kind::whole:
                f.entries[c.entry] = setting_number_text(v, c.kind == Kind::real);
                break;
            case Kind::flag:
                f.children_exempt = whole(v) != 0;
                break;
            case Kind::mode:
                f.mode = pm_mode_label(v.text());
                break;
            case Kind::basis:
                f.basis = pm_basis_label(v.text());
                break;
            case Kind::fixed_monthly:
                f.fixed_monthly = setting_number_text(Value(num(v)), true);
                break;
            case Kind::fixed_booking:
                f.fixed_booking = setting_number_text(Value(num(v)), true);
                break;
        }
    }
    return f;
}

std::vector<Value> read_settings_form(const SettingsFormTexts& f) {
    std::vector<Value> out;
    out.reserve(std::size(COLUMNS));
    for (const Column& c : COLUMNS) {
        switch (c.kind) {
            case Kind::real:
                out.emplace_back(num(entry_of(f, c.entry)));
                break;
            case Kind::whole:
                out.emplace_back(std::max<std::int64_t>(0, whole(entry_of(f, c.entry))));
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
            case Kind::fixed_monthly:
                out.emplace_back(num(f.fixed_monthly));
                break;
            case Kind::fixed_booking:
                out.emplace_back(num(f.fixed_booking));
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
