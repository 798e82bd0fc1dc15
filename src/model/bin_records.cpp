#include "model/bin_records.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include "base/names.h"
#include "base/numbers.h"
#include "base/text.h"
#include "store/store.h"

namespace rr {

namespace {

// The apartment's name; one deleted since is named as the bin keeps it.
std::string apartment_name(const char* alias) {
    return std::string("coalesce(p.name, (SELECT bp.name FROM bin_properties bp WHERE bp.id = ") +
           alias + ".property_id ORDER BY bp.bin_id DESC LIMIT 1)) AS imm";
}

struct Kept {
    BinEntry entry;
    std::string at;  // stored time stamp, for the order
};

// The parts that have a text, joined by " - ".
std::string joined(std::initializer_list<std::string> parts) {
    std::string out;
    for (const std::string& p : parts) {
        std::string t = trim(p);
        if (t.empty()) continue;
        if (!out.empty()) out += " - ";
        out += t;
    }
    return out;
}

std::string stay(const std::string& in, const std::string& out) {
    if (trim(in).empty() || trim(out).empty()) return in + out;
    return trim(in) + " / " + trim(out);
}

const char* kind_text(BinKind k) {
    switch (k) {
        case BinKind::booking:
            return "Prenotazione";
        case BinKind::expense:
            return "Spesa";
        case BinKind::property:
            return "Immobile";
        case BinKind::contract:
            return "Contratto";
        case BinKind::city_tax_payment:
            return "Versamento imposta di soggiorno";
    }
    return "";
}

void collect(Store& s, BinKind kind, const std::string& sql,
             const std::function<std::string(const Row&)>& describe, std::vector<Kept>& out) {
    for (const Row& r : s.all(sql)) {
        Kept k;
        k.entry.kind = kind;
        k.entry.bin_id = r["bin_id"].as_int();
        k.entry.kind_text = kind_text(kind);
        k.entry.description = describe(r);
        k.at = r["deleted_at"].text();
        k.entry.deleted_at = bin_time_text(k.at);
        out.push_back(std::move(k));
    }
}

std::string describe(const BinEntry& e) {
    return std::string(kind_text(e.kind)) + ": " + e.description;
}

}  // namespace

std::string bin_time_text(const std::string& iso) {
    // "2025-03-01T14:05:09.123456"
    auto d = iso.size() >= 10 ? parse_date(iso.substr(0, 10)) : std::nullopt;
    if (!d || iso.size() < 19 || (iso[10] != 'T' && iso[10] != ' ')) return iso;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %s", d->day, d->month, d->year,
                  iso.substr(11, 8).c_str());
    return buf;
}

std::vector<BinEntry> bin_entries(Store& s) {
    std::vector<Kept> kept;
    s.read_transaction([&] {
        collect(
            s, BinKind::booking,
            "SELECT b.*, " + apartment_name("b") +
                " FROM bin_bookings b "
                "LEFT JOIN properties p ON p.id = b.property_id",
            [](const Row& r) {
                return joined({r["guest"].text(), r["imm"].text(),
                               stay(r["checkin"].text(), r["checkout"].text()), euro(r["gross"])});
            },
            kept);
        collect(
            s, BinKind::expense,
            "SELECT e.*, " + apartment_name("e") +
                " FROM bin_expenses e "
                "LEFT JOIN properties p ON p.id = e.property_id",
            [](const Row& r) {
                std::string where = r["property_id"].is_null() ? GENERAL : r["imm"].text();
                return joined({r["date"].text(), r["category"].text(), r["description"].text(),
                               euro(r["amount"]), where});
            },
            kept);
        collect(
            s, BinKind::property, "SELECT * FROM bin_properties",
            [](const Row& r) {
                return joined({r["name"].text(), r["city"].text(), r["owner"].text()});
            },
            kept);
        collect(
            s, BinKind::contract,
            "SELECT c.*, " + apartment_name("c") +
                " FROM bin_contracts c "
                "LEFT JOIN properties p ON p.id = c.property_id",
            [](const Row& r) {
                return joined({r["imm"].text(), r["owner_name"].text()});
            },
            kept);
        collect(
            s, BinKind::city_tax_payment,
            "SELECT c.*, " + apartment_name("c") +
                " FROM bin_city_tax_payments c "
                "LEFT JOIN properties p ON p.id = c.property_id",
            [](const Row& r) {
                return joined({r["imm"].text(), r["paid_on"].text(), euro(r["amount"]),
                               r["reference"].text()});
            },
            kept);
    });
    std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
        if (a.at != b.at) return a.at > b.at;
        return a.entry.bin_id > b.entry.bin_id;
    });
    std::vector<BinEntry> out;
    out.reserve(kept.size());
    for (Kept& k : kept) out.push_back(std::move(k.entry));
    return out;
}

std::string bin_restore_question(std::size_t count) {
    if (count == 1) return "Ripristinare l'elemento selezionato?";
    return "Ripristinare " + std::to_string(count) + " elementi selezionati?";
}

BinRestoreOutcome bin_restore(Store& s, const std::vector<BinEntry>& selected) {
    BinRestoreOutcome o;
    for (const BinEntry& e : selected) {
        const Value id(static_cast<long long>(e.bin_id));
        bool back = false;
        s.transaction([&] {
            const BinTable& t = bin_table(e.kind);
            auto row = s.one(std::string("SELECT * FROM ") + t.table + " WHERE bin_id = ?", {id});
            if (!row) return;  // restored or pruned meanwhile
            const Value& key = row->get(t.key);
            bool taken =
                s.one(std::string("SELECT 1 FROM ") + t.source + " WHERE " + t.key + " = ?", {key})
                    .has_value();
            if (e.kind == BinKind::booking && !taken) {
                const Value& src = row->get("external_source");
                const Value& ext = row->get("external_id");
                if (!src.is_null() && !ext.is_null())
                    taken = s.one(
                                 "SELECT 1 FROM bookings WHERE external_source = ? AND "
                                 "external_id = ?",
                                 {src, ext})
                                .has_value();
            }
            // Apartments are told apart by name in every selector.
            if (e.kind == BinKind::property && !taken)
                taken = s.one("SELECT 1 FROM properties WHERE name = ?", {row->get("name")})
                            .has_value();
            if (taken) {
                o.skipped.push_back(describe(e));
                return;
            }
            bin_put_back(s, e.kind, e.bin_id);
            if (e.kind == BinKind::booking && !trim(row->get("external_id").text()).empty())
                s.run("DELETE FROM lodgify_ignored_bookings WHERE external_id = ?",
                      {row->get("external_id").text()});
            back = true;
        });
        if (back) ++o.restored;
    }
    return o;
}

std::string bin_restore_text(const BinRestoreOutcome& o) {
    std::string t = "Elementi ripristinati: " + std::to_string(o.restored);
    if (!o.skipped.empty()) {
        t += "\n\nNon ripristinati perché di nuovo presenti:";
        for (const std::string& s : o.skipped) t += "\n" + s;
    }
    return t;
}

}  // namespace rr
