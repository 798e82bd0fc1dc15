#include "model/property_records.h"

#include <stdexcept>

#include "base/numbers.h"
#include "base/text.h"
#include "model/city_tax_returns.h"
#include "model/settings.h"
#include "store/bin.h"
#include "store/settings_columns.h"
#include "store/store.h"

namespace rr {

namespace {

Notice warn(const char* title, const char* text) { return {Notice::Kind::warning, title, text}; }

// Another apartment (not `except`) whose name matches, ignoring ASCII case;
// `trimmed` also ignores blanks at both ends of the stored names.
bool name_taken(Store& s, const std::string& name, std::optional<std::int64_t> except,
                bool trimmed) {
    const std::string wanted = ascii_lower(trim(name));
    bool found = false;
    s.each("SELECT id, name FROM properties", {}, [&](const Cursor& c) {
        if (found || (except && c.integer(0) == *except)) return;
        std::string other(c.text(1));
        if (trimmed) other = trim(other);
        if (ascii_lower(other) == wanted) found = true;
    });
    return found;
}

std::string form_text(const Value& v) {
    if (v.is_null()) return {};
    if (v.is_number() && num(v) == 0) return {};
    return v.text();
}

// The city-tax terms of the form, or the warning's text.
struct TaxTerms {
    std::string period;
    long long due_days = DEFAULT_CITY_TAX_DUE_DAYS;
    const char* problem = nullptr;
};

TaxTerms tax_terms(const PropertyFields& f) {
    TaxTerms t;
    t.period = tax_period_code(DEFAULT_TAX_PERIOD);
    if (!trim(f.city_tax_period).empty()) {
        auto k = read_tax_period(f.city_tax_period);
        if (!k) {
            t.problem =
                "Periodo dell'imposta di soggiorno non valido: scrivi Mensile, Trimestrale, "
                "Semestrale o Annuale.";
            return t;
        }
        t.period = tax_period_code(*k);
    }
    if (!trim(f.city_tax_due_days).empty()) {
        auto d = reads_whole(f.city_tax_due_days);
        if (!d || *d < 0 || *d > 366) {
            t.problem = "Giorni per il versamento non validi: scrivi un numero da 0 a 366.";
            return t;
        }
        t.due_days = *d;
    }
    return t;
}

}  // namespace

const std::vector<std::string>& PropertyFields::keys() {
    static const std::vector<std::string> k{"name",
                                            "address",
                                            "owner",
                                            "city",
                                            "cin",
                                            "cir",
                                            "manager",
                                            "beds",
                                            "city_tax_period",
                                            "city_tax_due_days",
                                            "alloggiati_id",
                                            "notes"};
    return k;
}

std::string& PropertyFields::operator[](std::string_view key) {
    if (key == "name") return name;
    if (key == "address") return address;
    if (key == "owner") return owner;
    if (key == "city") return city;
    if (key == "cin") return cin;
    if (key == "cir") return cir;
    if (key == "manager") return manager;
    if (key == "beds") return beds;
    if (key == "notes") return notes;
    if (key == "city_tax_period") return city_tax_period;
    if (key == "city_tax_due_days") return city_tax_due_days;
    if (key == "alloggiati_id") return alloggiati_id;
    throw std::out_of_range("no property field " + std::string(key));
}

const std::string& PropertyFields::operator[](std::string_view key) const {
    return const_cast<PropertyFields&>(*this)[key];
}

namespace {

// The apartment's id on an Alloggiati Web account: the 6 characters the
// portal's record gives it.
bool alloggiati_id_ok(std::string_view id) {
    const std::string t = trim(id);
    if (t.size() > 6) return false;
    for (char c : t)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
    return true;
}

constexpr const char* ALLOGGIATI_ID_PROBLEM =
    "L'ID appartamento Alloggiati ha al massimo 6 lettere o cifre.";

}  // namespace

bool is_ciampino(std::string_view city) { return ascii_lower(trim(city)) == "ciampino"; }

std::int64_t beds_of(std::string_view text) { return whole(text); }

PropertyOutcome add_property(Store& s, const PropertyFields& f) {
    PropertyOutcome out;
    if (trim(f.name).empty()) {
        out.notice = warn("Immobili", "Inserisci il nome");
        return out;
    }
    if (name_taken(s, f.name, std::nullopt, true)) {
        out.notice = warn("Immobili", "Esiste già un altro immobile con questo nome.");
        return out;
    }
    if (!alloggiati_id_ok(f.alloggiati_id)) {
        out.notice = warn("Immobili", ALLOGGIATI_ID_PROBLEM);
        return out;
    }
    const TaxTerms terms = tax_terms(f);
    if (terms.problem) {
        out.notice = warn("Immobili", terms.problem);
        return out;
    }
    s.run(
        "INSERT INTO properties (name, address, owner, city, cin, cir, manager, beds, notes, "
        "city_tax_period, city_tax_due_days) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {f.name, f.address, f.owner, f.city, f.cin, f.cir, f.manager, beds_of(f.beds), f.notes,
         terms.period, terms.due_days});
    const std::int64_t id = s.last_insert_id();
    s.run("UPDATE properties SET alloggiati_id = ? WHERE id = ?", {trim(f.alloggiati_id), id});
    out.written = true;
    out.id = id;

    // Every setting column copied from the global row, read as its column
    // is read; an empty code takes the column's default.
    const Row g = setting(s, std::nullopt);
    const bool ciampino = is_ciampino(f.city);
    std::string names = "property_id", marks = "?";
    Params params{id};
    for (const SettingColumn& c : setting_columns()) {
        names += std::string(", ") + c.name;
        marks += ", ?";
        const Value& v = g.get(c.name);
        const std::string_view col = c.name;
        if (ciampino && col == "tax_exempt_age")
            params.emplace_back(10);
        else if (ciampino && col == "lodgify_children_exempt")
            params.emplace_back(1);
        else if (c.type == SettingType::real)
            params.emplace_back(num(v));
        else if (c.type == SettingType::integer)
            params.emplace_back(static_cast<long long>(whole(v)));
        else if (trim(v.text()).empty())
            params.push_back(setting_default(c, false));
        else
            params.emplace_back(v.text());
    }
    s.run("INSERT OR IGNORE INTO property_settings (" + names + ") VALUES (" + marks + ")", params);
    return out;
}

PropertyOutcome edit_property(Store& s, const std::vector<std::int64_t>& selected,
                              const PropertyFields& f) {
    PropertyOutcome out;
    if (selected.size() != 1) {
        out.notice = warn("Modifica immobile", "Seleziona un solo immobile da modificare.");
        return out;
    }
    const std::int64_t id = selected.front();
    PropertyFields t;
    for (const std::string& k : PropertyFields::keys()) t[k] = trim(f[k]);
    if (t.name.empty()) {
        out.notice = warn("Modifica immobile", "Inserisci il nome dell'immobile.");
        return out;
    }
    if (name_taken(s, t.name, id, false)) {
        out.notice = warn("Modifica immobile", "Esiste già un altro immobile con questo nome.");
        return out;
    }
    if (!alloggiati_id_ok(t.alloggiati_id)) {
        out.notice = warn("Modifica immobile", ALLOGGIATI_ID_PROBLEM);
        return out;
    }
    const TaxTerms terms = tax_terms(t);
    if (terms.problem) {
        out.notice = warn("Modifica immobile", terms.problem);
        return out;
    }
    s.run(
        "UPDATE properties SET name = ?, address = ?, owner = ?, city = ?, cin = ?, cir = ?, "
        "manager = ?, beds = ?, notes = ?, city_tax_period = ?, city_tax_due_days = ? "
        "WHERE id = ?",
        {t.name, t.address, t.owner, t.city, t.cin, t.cir, t.manager, beds_of(t.beds), t.notes,
         terms.period, terms.due_days, id});
    s.run("UPDATE properties SET alloggiati_id = ? WHERE id = ?", {t.alloggiati_id, id});
    if (is_ciampino(t.city))
        s.run(
            "UPDATE property_settings SET tax_exempt_age = CASE WHEN tax_exempt_age IS NULL OR "
            "tax_exempt_age = 0 OR tax_exempt_age = '' THEN 10 ELSE tax_exempt_age END, "
            "lodgify_children_exempt = 1 WHERE property_id = ?",
            {id});
    out.written = true;
    out.id = id;
    out.notice = {Notice::Kind::information, "Modifica immobile",
                  "Immobile aggiornato correttamente."};
    return out;
}

void delete_property(Store& s, std::int64_t id) {
    const Value key(static_cast<long long>(id));
    s.transaction([&] {
        BinKeeper bin(s, BinKind::property);
        if (auto bin_id = bin.keep(key, now_iso())) bin.keep_property_settings(key, *bin_id);
        s.run("DELETE FROM property_settings WHERE property_id = ?", {key});
        s.run("DELETE FROM properties WHERE id = ?", {key});
    });
}

LoadOutcome load_property(Store& s, const std::vector<std::int64_t>& selected) {
    LoadOutcome out;
    if (selected.empty()) return out;
    if (selected.size() > 1) {
        out.notice = warn("Modifica immobile", "Seleziona un solo immobile.");
        return out;
    }
    auto row = s.one(
        "SELECT name, address, owner, city, cin, cir, manager, beds, notes, city_tax_period, "
        "city_tax_due_days, alloggiati_id FROM properties WHERE id = ?",
        {selected.front()});
    if (!row) return out;
    PropertyFields f;
    for (const std::string& k : PropertyFields::keys()) f[k] = form_text((*row)[k]);
    // Shown as the terms in force, 0 days included.
    const CityTaxTerms terms = city_tax_terms(*row);
    f.city_tax_period = tax_period_label(terms.kind);
    f.city_tax_due_days = std::to_string(terms.due_days);
    out.fields = std::move(f);
    return out;
}

}  // namespace rr
