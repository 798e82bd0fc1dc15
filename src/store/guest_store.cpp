#include "store/guest_store.h"

#include <algorithm>
#include <vector>

#include "store/store.h"

namespace rr {

void migrate_guests(Store& s) {
    // identity and document hold sealed JSON (store/protect.h); NULL once
    // erased. Role, sex, citizenship and residence are no identity and stay
    // readable for the statistics.
    s.run(
        "CREATE TABLE IF NOT EXISTS guests ("
        "id INTEGER PRIMARY KEY AUTOINCREMENT, booking_id INTEGER NOT NULL "
        "REFERENCES bookings(id), position INTEGER NOT NULL, role INTEGER NOT NULL, "
        "sex INTEGER DEFAULT 0, citizenship TEXT DEFAULT '', identity TEXT, document TEXT, "
        "residence_state TEXT DEFAULT '', residence_comune TEXT DEFAULT '', sent_at TEXT, "
        "erased_at TEXT, UNIQUE (booking_id, position))");
    s.run("CREATE INDEX IF NOT EXISTS idx_guests_booking ON guests(booking_id)");
    s.run(
        "CREATE TABLE IF NOT EXISTS alloggiati_places (code TEXT PRIMARY KEY, name TEXT NOT NULL, "
        "province TEXT NOT NULL, ends TEXT DEFAULT '')");
    s.run(
        "CREATE TABLE IF NOT EXISTS alloggiati_document_types (code TEXT PRIMARY KEY, "
        "name TEXT NOT NULL)");
    s.run(
        "CREATE TABLE IF NOT EXISTS alloggiati_guest_types (code TEXT PRIMARY KEY, "
        "name TEXT NOT NULL)");
    s.run(
        "CREATE TABLE IF NOT EXISTS alloggiati_imports (table_name TEXT PRIMARY KEY, "
        "imported_at TEXT, rows INTEGER DEFAULT 0)");
    // The register's own settings, one row.
    s.run(
        "CREATE TABLE IF NOT EXISTS guest_settings (id INTEGER PRIMARY KEY CHECK (id = 1), "
        "guest_retention_months INTEGER DEFAULT " +
        std::to_string(GUEST_RETENTION_MONTHS_DEFAULT) + ")");
    s.run("INSERT OR IGNORE INTO guest_settings (id) VALUES (1)");
}

const char* alloggiati_table_name(AlloggiatiTable t) {
    switch (t) {
        case AlloggiatiTable::places:
            return "alloggiati_places";
        case AlloggiatiTable::document_types:
            return "alloggiati_document_types";
        case AlloggiatiTable::guest_types:
            return "alloggiati_guest_types";
    }
    return "";
}

const char* alloggiati_table_label(AlloggiatiTable t) {
    switch (t) {
        case AlloggiatiTable::places:
            return "Luoghi";
        case AlloggiatiTable::document_types:
            return "Tipi_Documento";
        case AlloggiatiTable::guest_types:
            return "Tipi_Alloggiato";
    }
    return "";
}

int guest_retention_months(Store& s) {
    auto r = s.one("SELECT guest_retention_months AS m FROM guest_settings WHERE id = 1");
    if (!r || r->get("m").is_null()) return GUEST_RETENTION_MONTHS_DEFAULT;
    return static_cast<int>(r->get("m").as_int());
}

void save_guest_retention_months(Store& s, int months) {
    months = std::clamp(months, 1, GUEST_RETENTION_MONTHS_MAX);
    s.transaction([&] {
        s.run("INSERT OR IGNORE INTO guest_settings (id) VALUES (1)");
        s.run("UPDATE guest_settings SET guest_retention_months = ? WHERE id = 1", {months});
    });
}

void move_guests(Store& s, std::int64_t from, std::int64_t into) {
    s.run(
        "UPDATE guests SET booking_id = ? WHERE booking_id = ? AND NOT EXISTS "
        "(SELECT 1 FROM guests WHERE booking_id = ?)",
        {into, from, into});
}

Date months_before(const Date& day, int months) {
    int total = day.year * 12 + (day.month - 1) - months;
    Date d{total / 12, total % 12 + 1, day.day};
    d.day = std::min(d.day, days_in_month(d.year, d.month));
    return d;
}

int erase_expired_identities(Store& s, const Date& day) {
    struct Pending {
        const char* table;
        std::vector<Value> ids;
    };
    int months = GUEST_RETENTION_MONTHS_DEFAULT;
    Pending live{"guests", {}}, kept{"bin_guests", {}};
    std::vector<Value> orphans;
    s.read_transaction([&] {
        months = guest_retention_months(s);
        const Date cutoff = months_before(day, months < 0 ? 0 : months);
        auto collect = [&](const std::string& sql, std::vector<Value>& out) {
            for (const Row& r : s.all(sql)) {
                if (r["checkout"].is_null()) continue;
                auto out_day = parse_date(r["checkout"]);
                if (out_day && *out_day < cutoff) out.push_back(r["id"]);
            }
        };
        collect(
            "SELECT g.id, b.checkout FROM guests g JOIN bookings b ON b.id = g.booking_id "
            "WHERE g.identity IS NOT NULL OR g.document IS NOT NULL",
            live.ids);
        collect(
            "SELECT g.id, b.checkout FROM bin_guests g JOIN bin_bookings b "
            "ON b.bin_id = g.booking_bin_id WHERE g.identity IS NOT NULL OR g.document IS NOT NULL",
            kept.ids);
        for (const Row& r : s.all("SELECT g.id FROM guests g WHERE NOT EXISTS "
                                  "(SELECT 1 FROM bookings b WHERE b.id = g.booking_id)"))
            orphans.push_back(r["id"]);
    });
    if (live.ids.empty() && kept.ids.empty() && orphans.empty()) return 0;
    const std::string at = now_iso();
    s.transaction([&] {
        for (const Pending* p : {&live, &kept})
            for (const Value& id : p->ids)
                s.run(std::string("UPDATE ") + p->table +
                          " SET identity = NULL, document = NULL, erased_at = ? WHERE id = ?",
                      {at, id});
        for (const Value& id : orphans) s.run("DELETE FROM guests WHERE id = ?", {id});
    });
    return static_cast<int>(live.ids.size() + kept.ids.size() + orphans.size());
}

}  // namespace rr
