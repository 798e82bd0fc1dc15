#include "sources/writes.h"

#include <sqlite3.h>

#include "base/dates.h"
#include "base/text.h"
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

BookingWrites::BookingWrites(Store& s, std::string stamp)
    : s_(s),
      bulk_(s),
      stamp_(stamp.empty() ? now_iso() : std::move(stamp)),
      created_(iso_date(today())) {}

void BookingWrites::inserted(std::int64_t id, std::int64_t property) {
    written_.push_back(id);
    overlaps_.inserted(id, property);
}

void BookingWrites::changed(std::int64_t id, std::optional<std::int64_t> property,
                            const StayBefore& was) {
    written_.push_back(id);
    overlaps_.changed(id, property, was);
}

const Settings& BookingWrites::settings(std::int64_t pid) {
    auto it = settings_.find(pid);
    if (it == settings_.end()) it = settings_.emplace(pid, settings_of(s_, pid)).first;
    return it->second;
}

void BookingWrites::written_by_another(const std::string& source, const std::string& external_id,
                                       std::int64_t property) {
    if (auto r = s_.one("SELECT id FROM bookings WHERE external_source = ? AND external_id = ?",
                        {source, external_id}))
        overlaps_.inserted(r->at(0).as_int(), property);
}

bool written_meanwhile(const StoreError& e) { return e.code() == SQLITE_CONSTRAINT_UNIQUE; }

std::string truncated_text(std::int64_t n) { return "Campi troncati: " + std::to_string(n); }

std::string skipped_text(const SkipCounts& c) {
    if (c.total() == 0) return "";
    static constexpr const char* REASONS[] = {"senza immobile", "senza date", "già importate",
                                              "cancellate"};
    std::string out = "Righe saltate: " + std::to_string(c.total()) + " (";
    bool first = true;
    for (std::size_t i = 0; i < c.n.size(); ++i) {
        if (c.n[i] == 0) continue;
        if (!first) out += ", ";
        first = false;
        out += std::string(REASONS[i]) + ": " + std::to_string(c.n[i]);
    }
    return out + ")";
}

std::size_t BookingWrites::new_overlaps() const {
    if (!new_overlaps_) new_overlaps_ = overlaps_.count_new(s_);
    return *new_overlaps_;
}

std::string BookingWrites::summary(std::string text) const {
    if (std::string line = skipped_text(skipped_); !line.empty()) text += "\n" + line;
    if (truncated_ > 0) text += "\n" + truncated_text(truncated_);
    if (other_currency_ > 0)
        text += "\nIn altra valuta, da convertire: " + std::to_string(other_currency_);
    if (std::string line = new_overlaps_line(new_overlaps()); !line.empty()) text += "\n" + line;
    return text;
}

}  // namespace rr
