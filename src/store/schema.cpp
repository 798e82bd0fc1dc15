#include "store/schema.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <string_view>
#include <utility>

#include "base/numbers.h"
#include "base/text.h"
#include "store/bin.h"
#include "store/guest_store.h"
#include "store/settings_columns.h"
#include "store/store.h"

namespace rr {

const std::array<SettingColumn, SETTING_COLUMNS>& setting_columns() {
    using T = SettingType;
    // name, type, global default, property default, first in settings, first in
    // property_settings, added to property_settings, seeded from the global row
    static const std::array<SettingColumn, SETTING_COLUMNS> cols{{
        {"platform", T::real, "15", "0", true, true, false, true},
        {"booking_platform", T::real, "15", "15", false, true, false, true},
        {"airbnb_platform", T::real, "14", "14", false, true, false, true},
        {"pm", T::real, "20", "20", true, true, false, true},
        {"cedolare", T::real, "21", "21", true, true, false, true},
        {"cleaning", T::real, "0", "0", true, true, false, true},
        {"city_tax_pppn", T::real, "0", "0", false, true, false, true},
        {"tax_exempt_age", T::integer, "0", "0", false, true, true, false},
        {"tax_max_nights", T::integer, "0", "0", false, true, true, false},
        {"lodgify_children_exempt", T::integer, "0", "0", false, true, true, false},
        {"pm_mode", T::text, "'percentage'", "'percentage'", false, false, true, false},
        {"pm_basis", T::text, "'minus_platform'", "'minus_platform'", false, false, true, false},
        {"pm_fixed_monthly", T::real, "0", "0", false, false, true, false},
        {"pm_fixed_booking", T::real, "0", "0", false, false, true, false},
    }};
    return cols;
}

const char* sql_type(SettingType t) {
    switch (t) {
        case SettingType::real:
            return "REAL";
        case SettingType::integer:
            return "INTEGER";
        case SettingType::text:
            return "TEXT";
    }
    return "TEXT";
}

std::string setting_decl(const SettingColumn& c, bool property) {
    return std::string(sql_type(c.type)) + " DEFAULT " +
           (property ? c.property_default : c.global_default);
}

Value setting_default(const SettingColumn& c, bool property) {
    std::string_view lit = property ? c.property_default : c.global_default;
    switch (c.type) {
        case SettingType::real:
            return num(lit);
        case SettingType::integer:
            return static_cast<long long>(whole(lit));
        case SettingType::text:
            // The literals are plain quoted words.
            if (lit.size() >= 2 && lit.front() == '\'' && lit.back() == '\'')
                lit = lit.substr(1, lit.size() - 2);
            return lit;
    }
    return Value();
}

namespace {

using Cols = std::vector<std::pair<const char*, const char*>>;

void addcols(Store& s, const std::string& table, const Cols& cols) {
    for (const auto& [name, decl] : cols) s.addcol(table, name, decl);
}

void step_properties(Store& s) {
    s.run(
        "CREATE TABLE IF NOT EXISTS properties ("
        "id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, address TEXT, owner TEXT)");
    addcols(s, "properties",
            {{"city", "TEXT"},
             {"cin", "TEXT"},
             {"cir", "TEXT"},
             {"manager", "TEXT"},
             {"beds", "INTEGER DEFAULT 0"},
             {"notes", "TEXT"},
             // The comune's return period and the days after its end the payment is due.
             {"city_tax_period", "TEXT DEFAULT 'quarterly'"},
             {"city_tax_due_days", "INTEGER DEFAULT 15"},

             // The apartment's own id on an Alloggiati Web account of several.
             {"alloggiati_id", "TEXT DEFAULT ''"}});
}

void step_settings(Store& s) {
    std::string create =
        "CREATE TABLE IF NOT EXISTS settings (id INTEGER PRIMARY KEY CHECK (id = 1)";
    std::string names = "id", values = "1";
    for (const SettingColumn& c : setting_columns()) {
        if (!c.first_in_settings) continue;
        create += std::string(", ") + c.name + " " + setting_decl(c, false);
        names += std::string(", ") + c.name;
        values += std::string(", ") + c.global_default;
    }
    s.run(create + ")");
    s.run("INSERT OR IGNORE INTO settings (" + names + ") VALUES (" + values + ")");
    for (const SettingColumn& c : setting_columns())
        if (!c.first_in_settings) s.addcol("settings", c.name, setting_decl(c, false));
}

void step_bookings(Store& s) {
    s.run(
        "CREATE TABLE IF NOT EXISTS bookings ("
        "id INTEGER PRIMARY KEY AUTOINCREMENT, property_id INTEGER, platform TEXT, guest TEXT, "
        "checkin TEXT, checkout TEXT, gross REAL, clean_income REAL, platform_pct REAL, "
        "pm_pct REAL, cedolare_pct REAL, manual_platform REAL, manual_pm REAL, clean_cost REAL, "
        "extra REAL, notes TEXT, created TEXT)");
    addcols(s, "bookings",
            {{"city_tax", "REAL DEFAULT 0"},
             {"guests", "INTEGER DEFAULT 1"},
             {"external_id", "TEXT"},
             {"external_source", "TEXT"},
             {"external_property_id", "TEXT"},
             {"external_status", "TEXT"},
             {"last_synced_at", "TEXT"},
             {"manual_override", "INTEGER DEFAULT 0"},
             {"adults_taxable", "INTEGER DEFAULT 0"},
             {"minors_taxable", "INTEGER DEFAULT 0"},
             {"minors_exempt", "INTEGER DEFAULT 0"},
             {"other_exempt", "INTEGER DEFAULT 0"},
             // The calendar an iCal event came from (files/ical_import.h).
             {"ical_feed", "TEXT"},
             // Who took the guest's city tax: 'manager' or 'portal'.
             {"city_tax_collected_by", "TEXT DEFAULT 'manager'"},
             // The platform's confirmation code an iCal event carries.
             {"stay_code", "TEXT"},

             // The currency of gross as the source gave it; a stay not in
             // euros counts in no figure until its euros are entered.
             {"currency", "TEXT DEFAULT 'EUR'"}});
    s.run(
        "CREATE UNIQUE INDEX IF NOT EXISTS idx_bookings_external "
        "ON bookings(external_source, external_id)");
}

void step_lodgify_settings(Store& s) {
    s.run(std::string("CREATE TABLE IF NOT EXISTS lodgify_settings ("
                      "id INTEGER PRIMARY KEY CHECK (id = 1), api_key TEXT DEFAULT '', "
                      "base_url TEXT DEFAULT '") +
          LODGIFY_BASE_URL +
          "', auto_sync INTEGER DEFAULT 0, days_past INTEGER DEFAULT 365, "
          "days_future INTEGER DEFAULT 730, last_sync TEXT DEFAULT '')");
    s.run(
        "INSERT OR IGNORE INTO lodgify_settings "
        "(id, api_key, base_url, auto_sync, days_past, days_future, last_sync) "
        "VALUES (1, '', ?, 0, 3650, 730, '')",
        {LODGIFY_BASE_URL});
    s.run(
        "UPDATE lodgify_settings SET days_past = 3650 WHERE days_past IS NULL OR days_past < 3650");
}

void step_integration_tables(Store& s) {
    s.run(
        "CREATE TABLE IF NOT EXISTS lodgify_properties ("
        "lodgify_id TEXT PRIMARY KEY, name TEXT, raw_json TEXT, updated_at TEXT)");
    s.run(
        "CREATE TABLE IF NOT EXISTS lodgify_property_mapping ("
        "property_id INTEGER PRIMARY KEY REFERENCES properties(id), lodgify_id TEXT UNIQUE, "
        "lodgify_name TEXT)");
    s.run(
        "CREATE TABLE IF NOT EXISTS lodgify_sync_log ("
        "id INTEGER PRIMARY KEY AUTOINCREMENT, created_at TEXT, level TEXT, message TEXT)");
    s.run(
        "CREATE TABLE IF NOT EXISTS lodgify_ignored_bookings ("
        "external_id TEXT PRIMARY KEY, external_property_id TEXT, property_id INTEGER, "
        "guest TEXT, checkin TEXT, checkout TEXT, platform TEXT, gross REAL DEFAULT 0, "
        "ignored_at TEXT, reason TEXT DEFAULT 'Eliminata manualmente')");
    s.run(
        "CREATE TABLE IF NOT EXISTS channel_integrations ("
        "provider TEXT PRIMARY KEY, api_key TEXT DEFAULT '', api_secret TEXT DEFAULT '', "
        "base_url TEXT DEFAULT '', account_id TEXT DEFAULT '', auto_sync INTEGER DEFAULT 0, "
        "last_sync TEXT DEFAULT '')");
    s.run(
        "CREATE TABLE IF NOT EXISTS channel_properties ("
        "provider TEXT, remote_id TEXT, name TEXT, raw_json TEXT, updated_at TEXT, "
        "PRIMARY KEY (provider, remote_id))");
    s.run(
        "CREATE TABLE IF NOT EXISTS channel_property_mapping ("
        "provider TEXT, property_id INTEGER, remote_id TEXT, remote_name TEXT, "
        "PRIMARY KEY (provider, property_id), UNIQUE (provider, remote_id))");
    s.run(
        "CREATE TABLE IF NOT EXISTS channel_sync_log ("
        "id INTEGER PRIMARY KEY AUTOINCREMENT, provider TEXT, created_at TEXT, level TEXT, "
        "message TEXT)");
    // An access token obtained for the credentials (store/access_tokens.h).
    addcols(s, "channel_integrations",
            {{"access_token", "TEXT DEFAULT ''"},
             {"token_expires", "INTEGER DEFAULT 0"},
             {"token_credential", "TEXT DEFAULT ''"}});
}

void step_channel_seed(Store& s) {
    static const std::pair<const char*, const char*> providers[] = {
        {"Smoobu", "https://login.smoobu.com/api"},
        {"Beds24", "https://beds24.com/api/v2"},
        {"Guesty", "https://open-api.guesty.com/v1"},
        {"Hostaway", "https://api.hostaway.com/v1"},
        {"Octorate", "https://api.octorate.com/connect/rest"},
    };
    for (const auto& [name, url] : providers)
        s.run("INSERT OR IGNORE INTO channel_integrations (provider, base_url) VALUES (?, ?)",
              {name, url});
}

void step_expenses(Store& s) {
    s.run(
        "CREATE TABLE IF NOT EXISTS expenses ("
        "id INTEGER PRIMARY KEY AUTOINCREMENT, property_id INTEGER, date TEXT, category TEXT, "
        "description TEXT, amount REAL)");
    s.addcol("expenses", "charged_to", "TEXT DEFAULT 'owner'");
    s.run(
        "UPDATE expenses SET charged_to = 'owner' WHERE charged_to IS NULL OR trim(charged_to) = "
        "''");
}

void step_city_taxes(Store& s) {
    s.run(
        "CREATE TABLE IF NOT EXISTS city_taxes ("
        "id INTEGER PRIMARY KEY AUTOINCREMENT, city TEXT UNIQUE, tax_pppn REAL DEFAULT 0)");
}

void step_owner_contracts(Store& s) {
    s.run(
        "CREATE TABLE IF NOT EXISTS owner_contracts ("
        "property_id INTEGER PRIMARY KEY REFERENCES properties(id), owner_name TEXT, "
        "fiscal_code TEXT, vat_number TEXT, address TEXT, email TEXT, phone TEXT, iban TEXT, "
        "payment_day INTEGER DEFAULT 10, start_date TEXT, end_date TEXT, notes TEXT, "
        "updated_at TEXT)");
}

void step_property_settings(Store& s) {
    std::string create =
        "CREATE TABLE IF NOT EXISTS property_settings ("
        "property_id INTEGER PRIMARY KEY REFERENCES properties(id)";
    for (const SettingColumn& c : setting_columns())
        if (c.first_in_property) create += std::string(", ") + c.name + " " + setting_decl(c, true);
    s.run(create + ")");
    for (const SettingColumn& c : setting_columns())
        if (c.added_to_property) s.addcol("property_settings", c.name, setting_decl(c, true));
}

// Every property without its own settings row gets one: the global amounts,
// its city's tax rate (else the global one), and column defaults for the rest.
void step_seed_property_settings(Store& s) {
    auto g = s.one("SELECT * FROM settings WHERE id = 1");
    std::string names = "property_id", marks = "?";
    for (const SettingColumn& c : setting_columns()) {
        names += std::string(", ") + c.name;
        marks += std::string(", ") + (c.seeded_from_global ? "?" : c.property_default);
    }
    const std::string insert =
        "INSERT INTO property_settings (" + names + ") VALUES (" + marks + ")";
    for (const Row& p : s.all("SELECT id, city FROM properties")) {
        const Value& id = p["id"];
        if (s.one("SELECT 1 FROM property_settings WHERE property_id = ?", {id})) continue;
        std::string city = p["city"].text();
        double tax = 0.0;
        if (!city.empty()) {
            auto r = s.one("SELECT tax_pppn FROM city_taxes WHERE lower(city) = lower(?)", {city});
            if (r) tax = num(r->get("tax_pppn"));
        }
        Params params{id};
        for (const SettingColumn& c : setting_columns()) {
            if (!c.seeded_from_global) continue;
            double global = g ? num(g->get(c.name)) : 0.0;
            bool city_rate = std::string_view(c.name) == "city_tax_pppn" && tax != 0.0;
            params.emplace_back(city_rate ? tax : global);
        }
        s.run(insert, params);
    }
}

void step_default_codes(Store& s) {
    s.run(
        "UPDATE property_settings SET pm_mode = 'percentage' "
        "WHERE pm_mode IS NULL OR trim(pm_mode) = ''");
    s.run(
        "UPDATE property_settings SET pm_basis = 'minus_platform' "
        "WHERE pm_basis IS NULL OR trim(pm_basis) = ''");
}

void step_ciampino(Store& s) {
    s.run(
        "UPDATE property_settings SET tax_exempt_age = 10, lodgify_children_exempt = 1 "
        "WHERE (tax_exempt_age IS NULL OR tax_exempt_age = 0) AND property_id IN "
        "(SELECT id FROM properties WHERE lower(trim(coalesce(city, ''))) = 'ciampino')");
}

// Pairs of overlapping bookings that the user marked as no duplicate, with
// the apartment and dates each booking had then: a change to either brings
// the pair back.
void step_checked_overlaps(Store& s) {
    s.run(
        "CREATE TABLE IF NOT EXISTS checked_overlaps ("
        "first_id INTEGER NOT NULL, second_id INTEGER NOT NULL, "
        "first_property_id INTEGER, first_checkin TEXT, first_checkout TEXT, "
        "second_property_id INTEGER, second_checkin TEXT, second_checkout TEXT, "
        "checked_at TEXT, PRIMARY KEY (first_id, second_id), CHECK (first_id < second_id))");
}

// The calendar feeds of each apartment, read by address.
void step_ical_feeds(Store& s) {
    s.run(
        "CREATE TABLE IF NOT EXISTS ical_feeds ("
        "id INTEGER PRIMARY KEY AUTOINCREMENT, property_id INTEGER REFERENCES properties(id), "
        "address TEXT NOT NULL, name TEXT DEFAULT '', last_read TEXT DEFAULT '', "
        "UNIQUE (property_id, address))");
}

// Per platform: whether the portal itself collects the guest's payment (and
// then withholds the tax on the rent) and whether it collects the city tax.
// A platform without a row is neither. Seeded once, when the table is new.
void step_platform_defaults(Store& s) {
    const bool fresh = s.cols("platform_defaults").empty();
    s.run(
        "CREATE TABLE IF NOT EXISTS platform_defaults (platform TEXT PRIMARY KEY, "
        "portal_withholds INTEGER DEFAULT 0)");
    s.addcol("platform_defaults", "portal_collects_city_tax", "INTEGER DEFAULT 0");
    if (fresh)
        s.run(
            "INSERT OR IGNORE INTO platform_defaults (platform, portal_withholds) "
            "VALUES ('Airbnb', 1), ('Booking', 0)");
}

// Who collected each booking's rent: the manager, who then withholds the tax
// on it, or the portal, which withholds it itself. The bookings there before
// take their platform's default, matched as platform_defaults matches
// platforms (the first row by name that the platform contains, case folded);
// so do those kept in the bin.
void step_rent_collected_by(Store& s) {
    for (const char* table : {"bookings", "bin_bookings"}) {
        const auto have = s.cols(table);
        if (have.empty() || have.count("rent_collected_by")) continue;
        s.addcol(table, "rent_collected_by", "TEXT DEFAULT 'manager'");
        s.run(std::string("UPDATE ") + table +
              " SET rent_collected_by = 'portal' WHERE (SELECT d.portal_withholds FROM "
              "platform_defaults d WHERE d.platform <> '' AND instr(lower(coalesce(" +
              table + ".platform, '')), lower(d.platform)) > 0 ORDER BY d.platform LIMIT 1) = 1");
    }
}

// What the manager paid to the comune for a period's city tax: period is
// numbered within the year in the apartment's kind of period at the time.
void step_city_tax_payments(Store& s) {
    s.run(
        "CREATE TABLE IF NOT EXISTS city_tax_payments ("
        "id INTEGER PRIMARY KEY AUTOINCREMENT, property_id INTEGER REFERENCES properties(id), "
        "year INTEGER NOT NULL, period_kind TEXT NOT NULL, period INTEGER NOT NULL, "
        "paid_on TEXT NOT NULL, amount REAL NOT NULL, reference TEXT DEFAULT '', created TEXT)");
}

// A closed month keeps its own copy of every figure and name, so that later
// edits never change what was sent to the owner.
void step_settlements(Store& s) {
    std::string create =
        "CREATE TABLE IF NOT EXISTS owner_settlements ("
        "id INTEGER PRIMARY KEY AUTOINCREMENT, property_id INTEGER REFERENCES properties(id), "
        "year INTEGER, month INTEGER, property_name TEXT, property_address TEXT, "
        "owner_name TEXT, fiscal_code TEXT, iban TEXT, payment_day INTEGER, closed_at TEXT, "
        "paid_on TEXT";
    for (const char* c : SETTLEMENT_FIGURE_COLUMNS) create += std::string(", ") + c + " REAL";
    s.run(create + ", UNIQUE (property_id, year, month))");
    // The tax withheld on the rent collected by the manager and by the
    // portals, and the money due to the owner; NULL in a month closed before
    // they were kept (model/settlement_store.cpp reads those as they were).
    addcols(s, "owner_settlements",
            {{"withheld_rents", "REAL"},
             {"withheld", "REAL"},
             {"portal_rents", "REAL"},
             {"portal_withheld", "REAL"},
             {"to_transfer", "REAL"}});
    // The booking list and the letterhead of each, apart: every refresh reads
    // the settlements, only a document reads these.
    s.run(
        "CREATE TABLE IF NOT EXISTS owner_settlement_documents ("
        "settlement_id INTEGER PRIMARY KEY REFERENCES owner_settlements(id), "
        "bookings_json TEXT, manager_json TEXT)");
    s.run(
        "CREATE TABLE IF NOT EXISTS manager_profile ("
        "id INTEGER PRIMARY KEY CHECK (id = 1), name TEXT DEFAULT '', address TEXT DEFAULT '', "
        "tax_id TEXT DEFAULT '', email TEXT DEFAULT '', phone TEXT DEFAULT '')");
}

}  // namespace

void migrate(Store& s) {
    step_properties(s);              // 1
    step_settings(s);                // 2
    step_bookings(s);                // 3, 4
    step_lodgify_settings(s);        // 5
    step_integration_tables(s);      // 6
    step_channel_seed(s);            // 7
    step_expenses(s);                // 8
    step_city_taxes(s);              // 9
    step_owner_contracts(s);         // 10
    step_property_settings(s);       // 11
    step_seed_property_settings(s);  // 12
    step_default_codes(s);           // 13
    step_ciampino(s);                // 14
    step_settlements(s);
    step_checked_overlaps(s);
    step_ical_feeds(s);
    step_platform_defaults(s);
    step_rent_collected_by(s);
    step_city_tax_payments(s);
    migrate_guests(s);
    migrate_bin(s);  // the bin follows its sources, last
}

namespace {

// The tables and columns that the migration's statements create, read from
// their text as SQLite reads it: the schema told by its own steps, with no
// database built.
class SchemaNotes : public SchemaListener {
  public:
    using Columns = std::vector<std::pair<std::string, std::string>>;

    void statement(std::string_view sql) override {
        Words w(sql);
        if (w.keyword("CREATE") && w.keyword("TABLE")) {
            if (w.keyword("IF") && !(w.keyword("NOT") && w.keyword("EXISTS"))) return;
            std::string table = w.name();
            if (table.empty() || tables_.count(table) || !w.punct('(')) return;
            Columns& cols = tables_[table];
            for (std::string_view item : w.items()) {
                Words def(item);
                if (def.constraint()) continue;
                std::string name = def.name();
                if (!name.empty()) cols.emplace_back(std::move(name), def.type());
            }
        } else if (w.keyword("ALTER") && w.keyword("TABLE")) {
            auto it = tables_.find(w.name());
            if (it == tables_.end() || !w.keyword("ADD")) return;
            w.keyword("COLUMN");
            std::string name = w.name();
            if (name.empty()) return;
            for (const auto& c : it->second)
                if (c.first == name) return;
            it->second.emplace_back(std::move(name), w.type());
        }
    }

    Columns columns(const std::string& table) override {
        auto it = tables_.find(table);
        return it == tables_.end() ? Columns{} : it->second;
    }

  private:
    // The words of a statement: names (bare or in double quotes), keywords
    // (any case) and punctuation, blanks between them skipped.
    class Words {
      public:
        explicit Words(std::string_view s) : s_(s) {}

        bool keyword(std::string_view k) {
            blanks();
            std::size_t n = word_length();
            if (n != k.size() ||
                ascii_lower(std::string(s_.substr(0, n))) != ascii_lower(std::string(k)))
                return false;
            s_.remove_prefix(n);
            return true;
        }

        bool punct(char c) {
            blanks();
            if (s_.empty() || s_.front() != c) return false;
            s_.remove_prefix(1);
            return true;
        }

        std::string name() {
            blanks();
            if (!s_.empty() && s_.front() == '"') {
                std::string out;
                std::size_t i = 1;
                for (; i < s_.size(); ++i) {
                    if (s_[i] != '"') {
                        out += s_[i];
                    } else if (i + 1 < s_.size() && s_[i + 1] == '"') {
                        out += '"';
                        ++i;
                    } else {
                        break;
                    }
                }
                s_.remove_prefix(std::min(i + 1, s_.size()));
                return out;
            }
            std::size_t n = word_length();
            std::string out(s_.substr(0, n));
            s_.remove_prefix(n);
            return out;
        }

        // A table constraint rather than a column.
        bool constraint() {
            blanks();
            std::string first = ascii_lower(std::string(s_.substr(0, word_length())));
            return first == "primary" || first == "unique" || first == "check" ||
                   first == "foreign" || first == "constraint";
        }

        // The declared type: the words before the column's constraints.
        std::string type() {
            static constexpr std::string_view ENDS[] = {
                "constraint", "primary", "not",        "null",      "unique", "check",
                "default",    "collate", "references", "generated", "as"};
            std::string out;
            for (;;) {
                blanks();
                std::size_t n = word_length();
                if (n == 0) break;
                std::string word(s_.substr(0, n));
                bool end = false;
                for (std::string_view e : ENDS) end = end || ascii_lower(word) == e;
                if (end) break;
                if (!out.empty()) out += ' ';
                // As SQLite reports it: upper case.
                for (char c : word) out += c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
                s_.remove_prefix(n);
            }
            return out;
        }

        // The items between the parentheses just opened, split at the commas
        // outside nested parentheses and quotes.
        std::vector<std::string_view> items() {
            std::vector<std::string_view> out;
            int depth = 0;
            char quote = 0;
            std::size_t start = 0, i = 0;
            for (; i < s_.size(); ++i) {
                const char c = s_[i];
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '\'' || c == '"') {
                    quote = c;
                } else if (c == '(') {
                    ++depth;
                } else if (c == ')' && depth > 0) {
                    --depth;
                } else if ((c == ',' || c == ')') && depth == 0) {
                    out.push_back(s_.substr(start, i - start));
                    start = i + 1;
                    if (c == ')') break;
                }
            }
            s_.remove_prefix(std::min(i + 1, s_.size()));
            return out;
        }

      private:
        void blanks() {
            while (!s_.empty() && (s_.front() == ' ' || s_.front() == '\n' || s_.front() == '\t'))
                s_.remove_prefix(1);
        }
        std::size_t word_length() const {
            std::size_t n = 0;
            while (n < s_.size() &&
                   (std::isalnum(static_cast<unsigned char>(s_[n])) || s_[n] == '_'))
                ++n;
            return n;
        }
        std::string_view s_;
    };

    std::map<std::string, Columns> tables_;
};

}  // namespace

std::vector<std::pair<std::string, std::string>> columns_told(
    const std::vector<std::string>& statements, const std::string& table) {
    SchemaNotes notes;
    for (const std::string& sql : statements) notes.statement(sql);
    return notes.columns(table);
}

const std::vector<std::pair<std::string, std::vector<std::string>>>& schema_columns() {
    static const auto cols = [] {
        SchemaNotes notes;
        Store dry(notes);
        migrate(dry);
        std::vector<std::pair<std::string, std::vector<std::string>>> out;
        for (const std::string& t : schema_tables()) {
            std::vector<std::string> names;
            for (auto& [name, type] : notes.columns(t)) names.push_back(std::move(name));
            out.emplace_back(t, std::move(names));
        }
        return out;
    }();
    return cols;
}

const std::vector<std::string>& schema_tables() {
    static const std::vector<std::string> tables = [] {
        std::vector<std::string> t = {"properties",
                                      "settings",
                                      "bookings",
                                      "lodgify_settings",
                                      "lodgify_properties",
                                      "lodgify_property_mapping",
                                      "lodgify_sync_log",
                                      "lodgify_ignored_bookings",
                                      "channel_integrations",
                                      "channel_properties",
                                      "channel_property_mapping",
                                      "channel_sync_log",
                                      "expenses",
                                      "city_taxes",
                                      "owner_contracts",
                                      "property_settings",
                                      "owner_settlements",
                                      "owner_settlement_documents",
                                      "manager_profile",
                                      "checked_overlaps",
                                      "ical_feeds",
                                      "platform_defaults",
                                      "city_tax_payments",

                                      "guests",
                                      "alloggiati_places",
                                      "alloggiati_document_types",
                                      "alloggiati_guest_types",
                                      "alloggiati_imports",
                                      "guest_settings"};
        for (const std::string& b : bin_table_names()) t.push_back(b);
        return t;
    }();
    return tables;
}

}  // namespace rr

namespace rr {

bool migration_needed(Store& s) {
    for (const auto& [table, columns] : schema_columns()) {
        auto have = s.cols(table);
        for (const auto& c : columns)
            if (!have.count(c)) return true;
    }
    return start_rules_pending(s);
}

bool start_rules_pending(Store& s) {
    auto any = [&](const char* sql) { return s.one(sql).has_value(); };
    // What the steps that run at every start would change, in step order.
    return !any(
               "SELECT 1 FROM sqlite_master WHERE type = 'index' AND "
               "name = 'idx_bookings_external'") ||
           !any("SELECT 1 FROM settings WHERE id = 1") ||
           !any("SELECT 1 FROM guest_settings WHERE id = 1") ||
           !any("SELECT 1 FROM lodgify_settings WHERE id = 1") ||
           any("SELECT 1 FROM lodgify_settings WHERE days_past IS NULL OR days_past < 3650") ||
           !any(
               "SELECT 1 WHERE (SELECT count(DISTINCT provider) FROM channel_integrations "
               "WHERE provider IN ('Smoobu', 'Beds24', 'Guesty', 'Hostaway', 'Octorate')) = 5") ||
           any("SELECT 1 FROM expenses WHERE charged_to IS NULL OR trim(charged_to) = ''") ||
           any("SELECT 1 FROM properties p WHERE NOT EXISTS "
               "(SELECT 1 FROM property_settings ps WHERE ps.property_id = p.id)") ||
           any("SELECT 1 FROM property_settings WHERE pm_mode IS NULL OR trim(pm_mode) = '' "
               "OR pm_basis IS NULL OR trim(pm_basis) = ''") ||
           any("SELECT 1 FROM property_settings WHERE (tax_exempt_age IS NULL OR "
               "tax_exempt_age = 0) AND property_id IN (SELECT id FROM properties WHERE "
               "lower(trim(coalesce(city, ''))) = 'ciampino')");
}

}  // namespace rr
