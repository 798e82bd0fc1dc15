#include "store/bin.h"

#include <algorithm>
#include <chrono>
#include <set>

#include "base/text.h"
#include "store/booking_writer.h"
#include "store/store.h"

namespace rr {

namespace {

// Names come from the file's own schema: quoted, never trusted as bare words.
std::string quoted(const std::string& name) {
    std::string out = "\"";
    for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// A column's type reduced to its affinity, so that nothing but a type word
// from the source's declaration reaches the bin's own.
std::string affinity(const std::string& declared) {
    std::string t = ascii_lower(declared);
    if (t.find("int") != std::string::npos) return "INTEGER";
    if (t.find("char") != std::string::npos || t.find("clob") != std::string::npos ||
        t.find("text") != std::string::npos)
        return "TEXT";
    if (t.find("real") != std::string::npos || t.find("floa") != std::string::npos ||
        t.find("doub") != std::string::npos)
        return "REAL";
    return "";
}

struct Column {
    std::string name, type;
};

std::vector<Column> columns_of(Store& s, const std::string& table) {
    std::vector<Column> out;
    for (auto& [name, type] : s.table_info(table))
        out.push_back({std::move(name), std::move(type)});
    return out;
}

// The columns a row can travel by between source and bin: those both have.
std::string shared_columns(Store& s, const std::string& source, const std::string& bin) {
    std::set<std::string> in_bin = s.cols(bin);
    std::string list;
    for (const Column& c : columns_of(s, source)) {
        if (!in_bin.count(c.name) || c.name == "bin_id" || c.name == "deleted_at") continue;
        if (!list.empty()) list += ", ";
        list += quoted(c.name);
    }
    return list;
}

void give_columns(Store& s, const std::string& bin, const std::string& source) {
    std::set<std::string> have = s.cols(bin);
    for (const Column& c : columns_of(s, source)) {
        if (have.count(c.name)) continue;
        s.run("ALTER TABLE " + quoted(bin) + " ADD COLUMN " + quoted(c.name) + " " +
              affinity(c.type));
    }
}

std::string day_start(const Date& d, int days_before) {
    using namespace std::chrono;
    sys_days sd = sys_days(days(d.serial() - days_before));
    year_month_day ymd(sd);
    Date back{static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
              static_cast<int>(static_cast<unsigned>(ymd.day()))};
    return iso_date(back) + "T00:00:00";
}

}  // namespace

const std::vector<BinTable>& bin_tables() {
    static const std::vector<BinTable> t = {
        {BinKind::booking, "bin_bookings", "bookings", "id"},
        {BinKind::expense, "bin_expenses", "expenses", "id"},
        {BinKind::property, "bin_properties", "properties", "id"},
        {BinKind::contract, "bin_contracts", "owner_contracts", "property_id"},
        {BinKind::city_tax_payment, "bin_city_tax_payments", "city_tax_payments", "id"},
    };
    return t;
}

const BinTable& bin_table(BinKind kind) {
    for (const BinTable& t : bin_tables())
        if (t.kind == kind) return t;
    return bin_tables().front();
}

const std::vector<std::string>& bin_table_names() {
    static const std::vector<std::string> names = {
        "bin_bookings",  "bin_expenses",          "bin_properties", BIN_PROPERTY_SETTINGS,
        "bin_contracts", "bin_city_tax_payments", BIN_GUESTS};
    return names;
}

void migrate_bin(Store& s) {
    for (const BinTable& t : bin_tables()) {
        s.run(std::string("CREATE TABLE IF NOT EXISTS ") + t.table +
              " (bin_id INTEGER PRIMARY KEY, deleted_at TEXT NOT NULL)");
        give_columns(s, t.table, t.source);
        if (t.kind == BinKind::property) {
            s.run(std::string("CREATE TABLE IF NOT EXISTS ") + BIN_PROPERTY_SETTINGS +
                  " (bin_id INTEGER PRIMARY KEY)");
            give_columns(s, BIN_PROPERTY_SETTINGS, "property_settings");
        }
    }
    s.run(std::string("CREATE TABLE IF NOT EXISTS ") + BIN_GUESTS +
          " (booking_bin_id INTEGER NOT NULL)");
    give_columns(s, BIN_GUESTS, "guests");
}

BinKeeper::BinKeeper(Store& s, BinKind kind) : s_(s), t_(bin_table(kind)) {
    std::string cols = shared_columns(s, t_.source, t_.table);
    insert_ = std::string("INSERT INTO ") + t_.table + " (deleted_at, " + cols + ") SELECT ?, " +
              cols + " FROM " + t_.source + " WHERE " + t_.key + " = ?";
    if (kind == BinKind::property) {
        std::string sc = shared_columns(s, "property_settings", BIN_PROPERTY_SETTINGS);
        settings_insert_ = std::string("INSERT OR REPLACE INTO ") + BIN_PROPERTY_SETTINGS +
                           " (bin_id, " + sc + ") SELECT ?, " + sc +
                           " FROM property_settings WHERE property_id = ?";
    }
    if (kind == BinKind::booking) {
        std::string gc = shared_columns(s, "guests", BIN_GUESTS);
        guests_insert_ = std::string("INSERT INTO ") + BIN_GUESTS + " (booking_bin_id, " + gc +
                         ") SELECT ?, " + gc + " FROM guests WHERE booking_id = ?";
    }
}

std::optional<std::int64_t> BinKeeper::keep(const Value& key, const std::string& deleted_at) {
    s_.run(insert_, {deleted_at, key});
    if (s_.changes() == 0) return std::nullopt;
    return s_.last_insert_id();
}

void BinKeeper::keep_property_settings(const Value& property_id, std::int64_t bin_id) {
    if (settings_insert_.empty()) return;
    s_.run(settings_insert_, {Value(static_cast<long long>(bin_id)), property_id});
}

void BinKeeper::keep_guests(const Value& booking_id, std::int64_t bin_id) {
    if (guests_insert_.empty()) return;
    s_.run(guests_insert_, {Value(static_cast<long long>(bin_id)), booking_id});
    s_.run("DELETE FROM guests WHERE booking_id = ?", {booking_id});
}

void bin_put_back(Store& s, BinKind kind, std::int64_t bin_id) {
    const BinTable& t = bin_table(kind);
    const Value id(static_cast<long long>(bin_id));
    s.transaction([&] {
        if (kind == BinKind::booking) {
            // Through the bookings' one writer, under the booking's own id.
            if (auto kept =
                    s.one(std::string("SELECT * FROM ") + t.table + " WHERE bin_id = ?", {id}))
                insert_booking_row_as(s, kept->get(t.key), booking_row_of(*kept));
        } else {
            std::string cols = shared_columns(s, t.source, t.table);
            s.run(std::string("INSERT INTO ") + t.source + " (" + cols + ") SELECT " + cols +
                      " FROM " + t.table + " WHERE bin_id = ?",
                  {id});
        }
        s.run(std::string("DELETE FROM ") + t.table + " WHERE bin_id = ?", {id});
        if (kind == BinKind::booking) {
            std::string gc = shared_columns(s, "guests", BIN_GUESTS);
            s.run("INSERT OR IGNORE INTO guests (" + gc + ") SELECT " + gc + " FROM " + BIN_GUESTS +
                      " WHERE booking_bin_id = ?",
                  {id});
            s.run(std::string("DELETE FROM ") + BIN_GUESTS + " WHERE booking_bin_id = ?", {id});
        }
        if (kind != BinKind::property) return;
        std::string sc = shared_columns(s, "property_settings", BIN_PROPERTY_SETTINGS);
        // A settings row that exists for the apartment meanwhile is kept.
        s.run("INSERT OR IGNORE INTO property_settings (" + sc + ") SELECT " + sc + " FROM " +
                  BIN_PROPERTY_SETTINGS + " WHERE bin_id = ?",
              {id});
        s.run(std::string("DELETE FROM ") + BIN_PROPERTY_SETTINGS + " WHERE bin_id = ?", {id});
    });
}

std::vector<std::string> bin_prune(Store& s, const Date& day) {
    const Date cutoff = add_days(day, -BIN_DAYS);
    const std::string stamp = day_start(day, 0);
    struct Found {
        const BinTable* table;
        std::vector<Value> gone, restamp;
        std::vector<std::string> texts;
    };
    std::vector<Found> found;
    bool any = false;
    s.read_transaction([&] {
        for (const BinTable& t : bin_tables()) {
            Found f{&t, {}, {}, {}};
            s.each(
                std::string("SELECT bin_id, deleted_at FROM ") + t.table, {}, [&](const Cursor& c) {
                    const std::string_view at = c.text(1);
                    const auto d = parse_date(at.substr(0, std::min<std::size_t>(at.size(), 10)));
                    if (d && *d <= day) {
                        if (*d < cutoff) f.gone.push_back(c.value(0));
                        return;
                    }
                    f.restamp.push_back(c.value(0));
                    f.texts.emplace_back(utf8_prefix(std::string(at), 40));
                });
            any = any || !f.gone.empty() || !f.restamp.empty();
            found.push_back(std::move(f));
        }
    });
    std::vector<std::string> log;
    if (!any) return log;
    s.transaction([&] {
        for (const Found& f : found) {
            for (const Value& id : f.gone)
                s.run(std::string("DELETE FROM ") + f.table->table + " WHERE bin_id = ?", {id});
            for (std::size_t i = 0; i < f.restamp.size(); ++i) {
                s.run(std::string("UPDATE ") + f.table->table +
                          " SET deleted_at = ? WHERE bin_id = ?",
                      {stamp, f.restamp[i]});
                log.push_back("Cestino: data di eliminazione non valida o futura (\"" + f.texts[i] +
                              "\") della voce " + f.restamp[i].text() + " di " + f.table->table +
                              ": sarà eliminata fra " + std::to_string(BIN_DAYS) + " giorni.");
            }
        }
        s.run(std::string("DELETE FROM ") + BIN_PROPERTY_SETTINGS +
              " WHERE bin_id NOT IN (SELECT bin_id FROM bin_properties)");
        s.run(std::string("DELETE FROM ") + BIN_GUESTS +
              " WHERE booking_bin_id NOT IN (SELECT bin_id FROM bin_bookings)");
    });
    return log;
}

}  // namespace rr
