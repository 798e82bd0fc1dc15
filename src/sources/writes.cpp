#include "sources/writes.h"

#include <sqlite3.h>

#include "base/clock.h"
#include "base/dates.h"
#include "base/text.h"
#include "model/calc.h"
#include "model/rent_collection.h"
#include "store/store.h"

namespace rr {

BulkWrite::BulkWrite(Store& s) : s_(s) {
    if (auto r = s_.one("PRAGMA journal_mode"); !r || ascii_lower(r->at(0).text()) != "wal") return;
    if (auto r = s_.one("PRAGMA synchronous")) level_ = r->at(0).as_int();
    if (level_ > 1) s_.run("PRAGMA synchronous = NORMAL");
}

BulkWrite::~BulkWrite() {
    try {
        restore();
    } catch (const std::exception&) {
        // A connection that cannot take a pragma fails its next write.
    }
}

void BulkWrite::restore() {
    if (level_ > 1) s_.run("PRAGMA synchronous = " + std::to_string(level_));
    level_ = -1;
}

WriteBatches::~WriteBatches() { close(); }

bool WriteBatches::close() {
    try {
        commit();
        return true;
    } catch (const std::exception&) {
        // Rolled back whole: a batch is all of its bookings or none.
        return false;
    }
}

void WriteBatches::open() {
    if (mine_ && clock_now() - opened_ >= BATCH_TIME) commit();
    // Inside a caller's own transaction the writes simply join it.
    if (mine_ || s_.in_write()) return;
    s_.begin_write();
    mine_ = true;
    bookings_ = inserted_ = 0;
    opened_ = clock_now();
}

void WriteBatches::written(bool inserted) {
    if (!mine_) {
        // In the caller's transaction: its commit is the caller's.
        committed_ += inserted ? 1 : 0;
        return;
    }
    inserted_ += inserted ? 1 : 0;
    if (++bookings_ >= BATCH_BOOKINGS) commit();
}

void WriteBatches::commit() {
    if (!mine_) return;
    mine_ = false;
    const std::int64_t n = inserted_;
    bookings_ = inserted_ = 0;
    s_.commit_write();
    committed_ += n;
}

BookingWrites::BookingWrites(Store& s, std::string stamp)
    : s_(s),
      bulk_(s),
      stamp_(stamp.empty() ? now_iso() : std::move(stamp)),
      created_(iso_date(today())) {}

BookingRow BookingWrites::new_booking(std::int64_t property, const std::string& platform,
                                      const std::string& source) {
    BookingRow r;
    r.property_id = property;
    r.platform = platform;
    r.created = created_;
    r.external_source = source;
    r.last_synced_at = stamp_;
    r.rent_collected_by = rent_collected_by(platform);
    r.city_tax_collected_by = city_tax_collected_by(platform);
    return r;
}

void BookingWrites::priced(BookingRow& r) {
    const Settings& st = settings(r.property_id.as_int());
    r.clean_income = 0;
    r.platform_pct = platform_pct(r.platform.as_text(), st);
    r.pm_pct = st.pm;
    r.cedolare_pct = st.cedolare;
    r.manual_platform = 0;
    r.manual_pm = 0;
    r.clean_cost = st.cleaning;
    r.extra = 0;
}

std::optional<std::int64_t> BookingWrites::insert(BookingRow&& r) {
    const std::int64_t property = r.property_id.as_int();
    std::int64_t id = 0;
    try {
        id = insert_booking_row(s_, std::move(r));
    } catch (const StoreError& e) {
        if (!written_meanwhile(e)) throw;
        // A failed insert leaves the row as it was.
        written_by_another(r.external_source.text(), r.external_id.text(), property);
        return std::nullopt;
    }
    inserted(id, property);
    return id;
}

void BookingWrites::inserted(std::int64_t id, std::int64_t property) {
    ++written_;
    overlaps_.inserted(id, property);
}

void BookingWrites::changed(std::int64_t id, std::optional<std::int64_t> property,
                            const StayBefore& was) {
    ++written_;
    overlaps_.changed(id, property, was);
}

const char* BookingWrites::rent_collected_by(std::string_view platform) {
    if (!platform_defaults_) platform_defaults_ = platform_defaults(s_);
    return rent_collected_by_default(*platform_defaults_, platform);
}

const Settings& BookingWrites::settings(std::int64_t pid) {
    auto it = settings_.find(pid);
    if (it == settings_.end()) it = settings_.emplace(pid, settings_of(s_, pid)).first;
    return it->second;
}

const char* BookingWrites::city_tax_collected_by(std::string_view platform) {
    if (!platform_defaults_) platform_defaults_ = platform_defaults(s_);
    return platform_default_for(*platform_defaults_, platform).portal_collects_city_tax
               ? COLLECTED_BY_PORTAL
               : COLLECTED_BY_MANAGER;
}

void BookingWrites::written_by_another(const std::string& source, const std::string& external_id,
                                       std::int64_t property) {
    if (auto r = s_.one("SELECT id FROM bookings WHERE external_source = ? AND external_id = ?",
                        {source, external_id}))
        overlaps_.inserted(r->at(0).as_int(), property);
}

bool written_meanwhile(const StoreError& e) { return e.code() == SQLITE_CONSTRAINT_UNIQUE; }

std::string truncated_text(std::int64_t n) { return "Campi troncati: " + std::to_string(n); }

const char* skip_reason_text(SkipReason r) {
    static constexpr const char* REASONS[SKIP_REASONS] = {
        "senza immobile",  "senza date",           "già importate",           "cancellate",
        "pagamenti",       "rettifiche",           "penali di cancellazione", "non soggiorni",
        "data non valida", "importo non leggibile"};
    return REASONS[static_cast<std::size_t>(r)];
}

std::string skipped_text(const SkipCounts& c) {
    if (c.total() == 0) return "";
    std::string out = "Righe saltate: " + std::to_string(c.total()) + " (";
    bool first = true;
    for (std::size_t i = 0; i < c.n.size(); ++i) {
        if (c.n[i] == 0) continue;
        if (!first) out += ", ";
        first = false;
        out += std::string(skip_reason_text(static_cast<SkipReason>(i))) + ": " +
               std::to_string(c.n[i]);
    }
    return out + ")";
}

std::string no_amount_text(std::int64_t n) {
    return "Prenotazioni senza importo: " + std::to_string(n);
}

std::size_t BookingWrites::new_overlaps() const {
    if (!new_overlaps_) new_overlaps_ = overlaps_.count_new(s_);
    return *new_overlaps_;
}

std::string BookingWrites::summary(std::string text) const {
    if (std::string line = skipped_text(skipped_); !line.empty()) text += "\n" + line;
    if (without_amount_ > 0) text += "\n" + no_amount_text(without_amount_);
    if (truncated_ > 0) text += "\n" + truncated_text(truncated_);
    if (other_currency_ > 0)
        text += "\nIn altra valuta, da convertire: " + std::to_string(other_currency_);
    if (std::string line = new_overlaps_line(new_overlaps()); !line.empty()) text += "\n" + line;
    return text;
}

std::string unassociated_stays_text(Store& s, const std::string& source) {
    constexpr int SHOWN = 10;
    std::int64_t n = 0;
    std::string lines;
    s.each(
        "SELECT guest, checkin, checkout, external_property_id FROM bookings "
        "WHERE external_source = ? AND property_id IS NULL ORDER BY checkin, id",
        {source}, [&](const Cursor& c) {
            if (++n > SHOWN) return;
            lines += "\n" + std::string(c.text(0)) + " " + std::string(c.text(1)) + " - " +
                     std::string(c.text(2)) + ": " + unassociated_text(c.text(3));
        });
    if (n == 0) return "";
    if (n > SHOWN) lines += "\n…";
    return "Prenotazioni da associare: " + std::to_string(n) + lines;
}

}  // namespace rr
