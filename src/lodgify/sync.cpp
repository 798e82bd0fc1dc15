#include "lodgify/sync.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "base/numbers.h"
#include "base/text.h"
#include "lodgify/documented.h"
#include "lodgify/records.h"
#include "model/calc.h"
#include "model/settings.h"
#include "sources/retry.h"
#include "sources/stay_codes.h"
#include "sources/writes.h"
#include "store/booking_writer.h"
#include "store/guest_store.h"
#include "store/lodgify_tables.h"
#include "store/store.h"

namespace rr {

namespace {

constexpr std::size_t FETCH_NOTES = 6;
constexpr const char* LINK_MARKER = "Collegata a Lodgify. Stato: ";
constexpr const char* IMPORT_MARKER = "Importata da Lodgify. Stato: ";
constexpr const char* NO_STATUS = "non indicato";

struct DateStyle {
    const char* from;  // nullptr: no date parameters
    const char* to;
};
constexpr DateStyle DATE_STYLES[] = {
    {"start_date", "end_date"}, {"arrival_from", "arrival_to"}, {"from", "to"}, {nullptr, nullptr}};

std::int64_t day_count(const std::string& field, std::int64_t fallback) {
    std::int64_t n = whole(field);
    // Negated by the caller: the lowest value has no opposite.
    return n == 0 ? fallback : std::max(n, -std::numeric_limits<std::int64_t>::max());
}

// FNV-1a, 64 bits.
std::string hash_hex(std::string_view text) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

Json json_of(const Value& v) {
    if (v.is_text()) return v.as_text();
    if (v.is_int()) return v.as_int();
    if (v.is_real()) return v.as_real();
    return nullptr;
}

std::string status_text(std::string_view status) {
    return status.empty() ? std::string(NO_STATUS) : std::string(status);
}

// A manual booking as the match compares it. Guest and platform are
// normalised only when the dates agree: most candidates never get that far.
struct Candidate {
    std::int64_t id = 0;
    std::string checkin, checkout;  // normalised
    Json guest_raw, platform_raw;
    double gross = 0;

    const std::string& guest() const {
        normalise();
        return guest_;
    }
    const std::string& platform() const {
        normalise();
        return platform_;
    }

  private:
    void normalise() const {
        if (normalised_) return;
        guest_ = lodgify_normalize_text(guest_raw);
        platform_ = lodgify_platform_key(platform_raw);
        normalised_ = true;
    }
    mutable bool normalised_ = false;
    mutable std::string guest_, platform_;
};

Candidate candidate_of(std::int64_t id, const Value& ci, const Value& co, const Value& guest,
                       const Value& platform, const Value& gross) {
    Candidate c;
    c.id = id;
    c.checkin = lodgify_normalize_date(json_of(ci));
    c.checkout = lodgify_normalize_date(json_of(co));
    c.guest_raw = json_of(guest);
    c.platform_raw = json_of(platform);
    c.gross = num(gross);
    return c;
}

bool has(std::string_view hay, std::string_view needle) {
    return hay.find(needle) != std::string_view::npos;
}

// The stay the Lodgify booking describes, normalised once.
struct Wanted {
    std::string checkin, checkout, guest, platform;
    double gross = 0;
};

Wanted wanted_of(std::string_view ci, std::string_view co, std::string_view guest,
                 std::string_view platform, double gross) {
    return Wanted{lodgify_normalize_date(std::string(ci)), lodgify_normalize_date(std::string(co)),
                  lodgify_normalize_text(std::string(guest)),
                  lodgify_platform_key(std::string(platform)), gross};
}

int score(const Wanted& w, const Candidate& c) {
    int s = 100;
    const std::string& guest = c.guest();
    if (!w.guest.empty() && !guest.empty()) {
        if (w.guest == guest)
            s += 50;
        else if (has(w.guest, guest) || has(guest, w.guest))
            s += 30;
        else
            s -= 35;
    }
    const std::string& platform = c.platform();
    if (!w.platform.empty() && !platform.empty()) {
        if (w.platform == platform)
            s += 25;
        else if (has(w.platform, platform) || has(platform, w.platform))
            s += 12;
        else
            s -= 8;
    }
    if (w.gross > 0 && c.gross > 0) {
        // A difference of exactly 0.02 is not lost to binary fractions.
        double diff = std::fabs(w.gross - c.gross) - 1e-9;
        if (diff <= 0.02)
            s += 35;
        else if (diff <= 1)
            s += 25;
        else if (diff <= 5)
            s += 10;
        else
            s -= 15;
    }
    return s;
}

// candidates in id order.
std::optional<std::int64_t> best_match(const Wanted& w, const std::vector<Candidate>& candidates,
                                       std::optional<std::int64_t> exclude_id) {
    struct Scored {
        int score;
        std::int64_t id;
    };
    std::vector<Scored> kept;
    for (const Candidate& c : candidates) {
        if (exclude_id && c.id == *exclude_id) continue;
        if (c.checkin != w.checkin || c.checkout != w.checkout) continue;
        kept.push_back({score(w, c), c.id});
    }
    if (kept.empty()) return std::nullopt;
    std::stable_sort(kept.begin(), kept.end(), [](const Scored& a, const Scored& b) {
        return a.score != b.score ? a.score > b.score : a.id < b.id;
    });
    int needed = kept.size() == 1 ? 65 : 115;
    if (kept.front().score >= needed) return kept.front().id;
    return std::nullopt;
}

constexpr const char* MANUAL_SELECT =
    "SELECT id, property_id, checkin, checkout, guest, platform, gross, external_id "
    "FROM bookings ";

bool manual(const Value& external_id) { return trim(external_id.text()).empty(); }

std::string stay_key(std::int64_t pid, const std::string& ci, const std::string& co) {
    return std::to_string(pid) + '\x1f' + ci + '\x1f' + co;
}

// The manual bookings of the mapped apartments by apartment and normalised
// dates, read once per run and kept exact as the run links them: within a
// run the run is their only writer.
class ManualIndex {
  public:
    ManualIndex(Store& s, const LodgifyMap& map) {
        std::unordered_set<std::int64_t> wanted;
        for (const auto& [lid, pid] : map) wanted.insert(pid);
        s.each(std::string(MANUAL_SELECT) + "ORDER BY id", {}, [&](const Cursor& c) {
            if (c.is_null(1) || !wanted.count(c.integer(1)) || !manual(c.value(7))) return;
            Candidate cand = candidate_of(c.integer(0), c.value(2), c.value(3), c.value(4),
                                          c.value(5), c.value(6));
            by_stay_[stay_key(c.integer(1), cand.checkin, cand.checkout)].push_back(
                std::move(cand));
        });
    }

    std::optional<std::int64_t> match(std::int64_t pid, const Wanted& w,
                                      std::optional<std::int64_t> exclude_id) const {
        auto it = by_stay_.find(stay_key(pid, w.checkin, w.checkout));
        if (it == by_stay_.end()) return std::nullopt;
        return best_match(w, it->second, exclude_id);
    }

    // The booking now carries a Lodgify id: no longer manual.
    void linked(std::int64_t pid, const Wanted& w, std::int64_t id) {
        auto it = by_stay_.find(stay_key(pid, w.checkin, w.checkout));
        if (it == by_stay_.end()) return;
        auto& list = it->second;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const Candidate& c) { return c.id == id; }),
                   list.end());
    }

  private:
    std::unordered_map<std::string, std::vector<Candidate>> by_stay_;
};

struct Linked {
    std::int64_t id = 0;
    std::string notes;
    bool override_set = false;
    StayBefore was;  // as stored when the run began
};

// The bookings linked to Lodgify by external id, and the ids deleted
// locally: read once per run, kept exact as the run writes.
class LinkedIndex {
  public:
    explicit LinkedIndex(Store& s) {
        s.each(
            "SELECT id, external_id, notes, manual_override, property_id, checkin, checkout, "
            "external_status FROM bookings WHERE external_source = ?",
            {LODGIFY_SOURCE}, [&](const Cursor& c) {
                by_id_[c.value(1).text()] =
                    Linked{c.integer(0), c.value(2).text(), whole(c.value(3)) != 0,
                           stay_before(c.value(4), c.text(5), c.text(6), c.text(7))};
            });
        s.each("SELECT external_id FROM lodgify_ignored_bookings", {},
               [&](const Cursor& c) { ignored_.insert(c.value(0).text()); });
    }
    std::optional<Linked> find(const std::string& eid) const {
        auto it = by_id_.find(eid);
        if (it == by_id_.end()) return std::nullopt;
        return it->second;
    }
    bool ignored(const std::string& eid) const { return ignored_.count(eid) > 0; }
    void set(const std::string& eid, Linked l) { by_id_[eid] = std::move(l); }
    void erase(const std::string& eid) { by_id_.erase(eid); }

  private:
    std::unordered_map<std::string, Linked> by_id_;
    std::unordered_set<std::string> ignored_;
};

// The stay as Lodgify tells it: what linking, updating and inserting write
// alike.
BookingSet stay_set(std::int64_t pid, const LodgifyBooking& b, const Composition& comp,
                    const std::string& notes) {
    return {{&BookingRow::property_id, pid},
            {&BookingRow::platform, b.platform},
            {&BookingRow::guest, b.guest},
            {&BookingRow::checkin, b.checkin},
            {&BookingRow::checkout, b.checkout},
            {&BookingRow::gross, b.gross},
            {&BookingRow::guests, comp.guests},
            {&BookingRow::adults_taxable, comp.adults_taxable},
            {&BookingRow::minors_taxable, comp.minors_taxable},
            {&BookingRow::minors_exempt, comp.minors_exempt},
            {&BookingRow::other_exempt, comp.other_exempt},
            {&BookingRow::notes, notes}};
}

// One run's handling of the records.
class Filing {
  public:
    Filing(BookingWrites& w, const LodgifyMap& map)
        : w_(w),
          s_(w.store()),
          map_(map),
          stamp_(w.stamp()),
          manual_(s_, map),
          linked_(s_),
          feeds_(w) {}

    void file(const Json& record) {
        std::string eid = lodgify_pick_text(
            record, {"id", "booking_id", "bookingId", "reservation_id", "reservationId"});
        std::string epid = lodgify_pick_text(
            record, {"property_id", "propertyId", "property.id", "rental_id", "rentalId"});
        auto apartment = map_.find(epid);
        if (eid.empty() || apartment == map_.end()) {
            ++n.skipped;
            if (!eid.empty()) leave_apartment(eid, epid, record);
            return;
        }
        std::int64_t pid = apartment->second;
        Json status = lodgify_pick(record, {"status", "booking_status", "bookingStatus"});
        bool deleted = lodgify_set(lodgify_pick(record, {"is_deleted", "isDeleted", "deleted"}));
        std::optional<Linked> existing = linked_.find(eid);
        if (lodgify_is_cancelled(status, deleted)) {
            if (existing) {
                delete_booking_rows(s_, booking_with_id(existing->id));
                linked_.erase(eid);
            }
            ++n.cancelled;
            return;
        }
        if (linked_.ignored(eid)) {
            ++n.locally_deleted;
            return;
        }
        LodgifyBooking b = lodgify_read_booking(record);
        if (b.currency != EURO) w_.other_currency();
        Composition comp = lodgify_composition(b.breakdown, children_exempt(pid));
        std::string st = lodgify_normalize_text(status);
        if (!existing) existing = take_event(pid, eid, b, st);
        Wanted w = wanted_of(b.checkin, b.checkout, b.guest, b.platform, b.gross);
        std::optional<std::int64_t> match =
            manual_.match(pid, w, existing ? std::optional(existing->id) : std::nullopt);

        if (match && link(*match, pid, w, eid, epid, st, b, comp, existing)) return;
        if (existing) {
            update(eid, *existing, pid, epid, st, b, comp);
            ++n.updated;
            return;
        }
        if (insert(pid, eid, epid, st, b, comp))
            ++n.inserted;
        else
            ++n.updated;
    }

    SourceCounts n;
    // Stays that left their apartment for a property without one.
    int unassociated = 0;

  private:
    // A linked stay whose property now has no apartment leaves the old one
    // (counted in no figure) until that property is associated.
    void leave_apartment(const std::string& eid, const std::string& epid, const Json& record) {
        std::optional<Linked> e = linked_.find(eid);
        if (!e || e->override_set || !e->was.property_id) return;
        Json status = lodgify_pick(record, {"status", "booking_status", "bookingStatus"});
        bool deleted = lodgify_set(lodgify_pick(record, {"is_deleted", "isDeleted", "deleted"}));
        if (lodgify_is_cancelled(status, deleted)) return;
        update_booking_rows(s_, booking_with_id(e->id),
                            {{&BookingRow::property_id, Value()},
                             {&BookingRow::external_property_id, epid},
                             {&BookingRow::last_synced_at, stamp_}});
        w_.changed(e->id, std::nullopt, e->was);
        ++unassociated;
    }

    // The calendar's event of this stay, read before: the booking takes its
    // place, and from here on it is linked like any other.
    std::optional<Linked> take_event(std::int64_t pid, const std::string& eid,
                                     const LodgifyBooking& b, const std::string& st) {
        if (!feeds_.take(
                pid, b.stay_code,
                {LODGIFY_SOURCE, eid, b.platform, IMPORT_MARKER + status_text(st), Value()}))
            return std::nullopt;
        auto row = s_.one(
            "SELECT id, notes, manual_override, property_id, checkin, checkout, external_status "
            "FROM bookings WHERE external_source = ? AND external_id = ?",
            {LODGIFY_SOURCE, eid});
        if (!row) return std::nullopt;
        Linked l{row->at(0).as_int(), row->at(1).text(), whole(row->at(2)) != 0,
                 stay_before(row->at(3), row->at(4).text(), row->at(5).text(), row->at(6).text())};
        linked_.set(eid, l);
        return l;
    }

    static Value code_of(const LodgifyBooking& b) {
        return b.stay_code.empty() ? Value() : Value(b.stay_code);
    }

    bool children_exempt(std::int64_t pid) { return w_.settings(pid).lodgify_children_exempt != 0; }

    // Merge (with an existing linked copy) or link. False when the matched
    // booking has gone or become synchronised meanwhile (another program).
    bool link(std::int64_t id, std::int64_t pid, const Wanted& w, const std::string& eid,
              const std::string& epid, const std::string& st, const LodgifyBooking& b,
              const Composition& comp, const std::optional<Linked>& existing) {
        manual_.linked(pid, w, id);
        auto row = s_.one(
            "SELECT notes, external_id, property_id, checkin, checkout, external_status "
            "FROM bookings WHERE id = ?",
            {id});
        if (!row || !manual(row->at(1))) return false;
        const StayBefore was =
            stay_before(row->at(2), row->at(3).text(), row->at(4).text(), row->at(5).text());
        if (existing) {
            // The guests entered on the copy stay with the stay.
            move_guests(s_, existing->id, id);
            delete_booking_rows(s_, booking_with_id(existing->id));
            linked_.erase(eid);
        }
        std::string notes = lodgify_merge_notes(row->at(0).text(), st);
        BookingSet set = stay_set(pid, b, comp, notes);
        set.insert(set.end(), {{&BookingRow::external_id, eid},
                               {&BookingRow::external_source, LODGIFY_SOURCE},
                               {&BookingRow::external_property_id, epid},
                               {&BookingRow::external_status, st},
                               {&BookingRow::last_synced_at, stamp_},
                               {&BookingRow::currency, b.currency},
                               {&BookingRow::stay_code, code_of(b)}});
        update_booking_rows(s_, booking_with_id(id), set);
        feeds_.drop_copies(pid, b.stay_code, id);
        linked_.set(eid, Linked{id, notes, false, was});
        w_.changed(id, pid, was);
        ++(existing ? n.merged : n.linked);
        return true;
    }

    void update(const std::string& eid, Linked e, std::int64_t pid, const std::string& epid,
                const std::string& st, const LodgifyBooking& b, const Composition& comp) {
        e.notes = lodgify_merge_notes(e.notes, st);
        std::optional<std::int64_t> now_in = pid;
        if (e.override_set) {
            now_in = e.was.property_id;
            // The platform's code is no figure of the user's: kept here too.
            update_booking_rows(s_, booking_with_id(e.id),
                                {{&BookingRow::notes, e.notes},
                                 {&BookingRow::external_property_id, epid},
                                 {&BookingRow::external_status, st},
                                 {&BookingRow::last_synced_at, stamp_},
                                 {&BookingRow::stay_code, code_of(b)}});
            if (e.was.property_id) feeds_.drop_copies(*e.was.property_id, b.stay_code, e.id);
        } else {
            BookingSet set = stay_set(pid, b, comp, e.notes);
            set.insert(set.end(), {{&BookingRow::external_property_id, epid},
                                   {&BookingRow::external_status, st},
                                   {&BookingRow::last_synced_at, stamp_},
                                   {&BookingRow::currency, b.currency},
                                   {&BookingRow::stay_code, code_of(b)}});
            update_booking_rows(s_, booking_with_id(e.id), set);
            feeds_.drop_copies(pid, b.stay_code, e.id);
        }
        w_.changed(e.id, now_in, e.was);
        linked_.set(eid, std::move(e));
    }

    // False: another program wrote the booking meanwhile.
    bool insert(std::int64_t pid, const std::string& eid, const std::string& epid,
                const std::string& st, const LodgifyBooking& b, const Composition& comp) {
        std::string notes = IMPORT_MARKER + status_text(st);
        BookingRow row = w_.new_booking(pid, b.platform, LODGIFY_SOURCE);
        for (auto& [field, v] : stay_set(pid, b, comp, notes)) row.*field = std::move(v);
        row.extra = 0;
        // Lodgify's bookings carry the run's time as their creation.
        row.created = stamp_;
        row.external_id = eid;
        row.external_property_id = epid;
        row.external_status = st;
        row.currency = b.currency;
        row.stay_code = code_of(b);
        std::optional<std::int64_t> id = w_.insert(std::move(row));
        if (!id) return false;
        linked_.set(eid, Linked{*id, notes, false, {}});
        return true;
    }

    BookingWrites& w_;
    Store& s_;
    const LodgifyMap& map_;
    const std::string& stamp_;
    ManualIndex manual_;
    LinkedIndex linked_;
    FeedStays feeds_;
};

}  // namespace

const std::vector<std::string>& lodgify_booking_paths() { return lodgify_source().booking_paths; }

DateWindow lodgify_sync_window(const LodgifyFields& f, const Date& today) {
    return DateWindow{iso_date(add_days(today, -day_count(f.past, 3650))),
                      iso_date(add_days(today, day_count(f.future, 730)))};
}

std::string lodgify_identity(const Json& record) {
    std::string id = lodgify_pick_text(
        record, {"id", "booking_id", "bookingId", "reservation_id", "reservationId"});
    if (!id.empty()) return id;
    return "NOID:" + hash_hex(json_sorted(record));
}

FetchedBookings lodgify_fetch_bookings(const LodgifyConnection& given, const DateWindow& w,
                                       std::atomic<bool>& cancel, const FetchProgress& progress) {
    LodgifyConnection c = given;
    c.abort = &cancel;  // "Annulla" also stops the request under way
    std::deque<std::string> notes;
    SourceTimeouts timeouts;
    // The lists as Lodgify documents them first; the older requests after,
    // only when those lists are unknown to the service.
    std::string failure;
    if (auto documented = lodgify_fetch_documented(c, w, cancel, progress, &failure))
        return std::move(*documented);
    SourceRetries retries(&cancel);
    for (const std::string& path : lodgify_booking_paths()) {
        for (const DateStyle& style : DATE_STYLES) {
            std::vector<Json> got;
            std::size_t read = 0;
            int page = 1;
            try {
                std::unordered_map<std::string, std::size_t> known;
                std::vector<std::string> previous;
                int offset = 0;
                for (; page <= MAX_PAGES; ++page) {
                    if (cancel.load()) throw LodgifyCancelled();
                    if (progress) progress(path, page);
                    Query q;
                    if (style.from) {
                        q.emplace_back(style.from, w.start);
                        q.emplace_back(style.to, w.end);
                    }
                    q.emplace_back("limit", PAGE_SIZE);
                    q.emplace_back("offset", offset);
                    // The first page only tells whether this form is known;
                    // a later one is asked again as its failure allows.
                    Json items = lodgify_items(
                        page == 1 ? lodgify_request(c, path, q)
                                  : retries.ask([&] { return lodgify_request(c, path, q); }));
                    if (items.empty()) break;
                    std::vector<std::string> ids;
                    ids.reserve(items.size());
                    int fresh = 0;
                    for (Json& record : items) {
                        std::string id = lodgify_identity(record);
                        ++read;
                        auto at = known.find(id);
                        if (at == known.end()) {
                            known.emplace(id, got.size());
                            got.push_back(std::move(record));
                            ++fresh;
                        } else {
                            got[at->second] = std::move(record);  // the later one wins
                        }
                        ids.push_back(std::move(id));
                    }
                    // A server that ignores offset sends the same page again.
                    if (ids == previous) break;
                    previous = std::move(ids);
                    if (items.size() < static_cast<std::size_t>(PAGE_SIZE) || fresh == 0) break;
                    offset += PAGE_SIZE;
                }
                if (!got.empty()) return FetchedBookings{std::move(got), path, {}};
                timeouts.answered();
            } catch (const LodgifyCancelled&) {
                throw;
            } catch (const std::exception& e) {
                if (cancel.load()) throw LodgifyCancelled();
                if (page > 1)
                    return FetchedBookings{
                        std::move(got), path,
                        source_incomplete_text(read, std::nullopt, static_cast<std::size_t>(page),
                                               source_failure_reason(e))};
                timeouts.failed(e);
                notes.push_back(path + ": " + e.what());
                if (notes.size() > FETCH_NOTES) notes.pop_front();
            }
        }
    }
    // The documented list's refusal first, whatever the older requests say.
    throw SourceError(source_failures_text(NO_BOOKINGS, failure, notes));
}

FetchedBookings lodgify_fetch_bookings(const LodgifyConnection& c, const DateWindow& w) {
    std::atomic<bool> never{false};
    return lodgify_fetch_bookings(c, w, never);
}

std::optional<std::int64_t> lodgify_find_manual_match(Store& s, std::int64_t pid,
                                                      std::string_view ci, std::string_view co,
                                                      std::string_view guest,
                                                      std::string_view platform, double gross,
                                                      std::optional<std::int64_t> exclude_id) {
    std::vector<Candidate> all;
    s.each(std::string(MANUAL_SELECT) + "WHERE property_id = ? ORDER BY id", {pid},
           [&](const Cursor& c) {
               if (!manual(c.value(7))) return;
               all.push_back(candidate_of(c.integer(0), c.value(2), c.value(3), c.value(4),
                                          c.value(5), c.value(6)));
           });
    return best_match(wanted_of(ci, co, guest, platform, gross), all, exclude_id);
}

std::string lodgify_merge_notes(std::string_view manual_notes, std::string_view status) {
    std::string notes = trim(manual_notes);
    std::string marker = LINK_MARKER + status_text(status);
    if (has(text_lower(notes), text_lower(marker))) return notes;
    return trim(notes + "\n" + marker);
}

std::string lodgify_sync_summary(const std::string& path, const SourceCounts& n) {
    return "Sincronizzazione " + path + ": " + std::to_string(n.inserted) + " nuove, " +
           std::to_string(n.updated) + " aggiornate, " + std::to_string(n.linked) + " collegate, " +
           std::to_string(n.merged) + " duplicati uniti, " + std::to_string(n.cancelled) +
           " cancellate/rifiutate escluse, " + std::to_string(n.locally_deleted) +
           " eliminate localmente, " + std::to_string(n.skipped) + " non associate.";
}

std::string lodgify_sync_information(const SourceCounts& n) {
    return "Sincronizzazione completata.\n\nNuove: " + std::to_string(n.inserted) +
           "\nAggiornate: " + std::to_string(n.updated) +
           "\nManuali collegate: " + std::to_string(n.linked) +
           "\nDuplicati uniti: " + std::to_string(n.merged) +
           "\nCancellate/rifiutate escluse: " + std::to_string(n.cancelled) +
           "\nEliminate localmente: " + std::to_string(n.locally_deleted) +
           "\nNon associate: " + std::to_string(n.skipped);
}

LodgifyMap lodgify_mapping(Store& s) { return source_mapping(s, lodgify_source()); }

SyncStart lodgify_sync_begin(Store& s, const LodgifyFields& f, const CredentialVault& vault) {
    lodgify_save_config(s, f, true, vault);
    SyncStart st;
    st.import_properties = !s.one("SELECT 1 FROM lodgify_properties LIMIT 1").has_value();
    st.connection = lodgify_connection(f);
    st.window = lodgify_sync_window(f);
    return st;
}

SourceOutcome lodgify_sync_store(Store& s, const LodgifyMap& map, const FetchedBookings& fetched,
                                 bool quiet) {
    SourceOutcome out;
    out.path = fetched.path;
    std::string information;
    try {
        BookingWrites writes(s);
        Filing filing(writes, map);
        try {
            for (const Json& record : fetched.records) filing.file(record);
        } catch (...) {
            out.counts = filing.n;
            throw;
        }
        out.counts = filing.n;
        writes.finish();
        const std::string moved = filing.unassociated ? "\nPrenotazioni da associare: " +
                                                            std::to_string(filing.unassociated)
                                                      : "";
        if (!fetched.incomplete.empty()) {
            // Written as read, but no complete picture: last_sync stays.
            out.problem = fetched.records.empty()
                              ? fetched.incomplete
                              : fetched.incomplete + "\n" +
                                    writes.summary(lodgify_sync_summary(out.path, out.counts)) +
                                    moved;
            source_log_quietly(s, lodgify_source(), "ERRORE", out.problem);
            out.refresh = true;
            if (!quiet) out.tell(Notice::error(out.problem, LODGIFY_TITLE));
            return out;
        }
        s.run("UPDATE lodgify_settings SET last_sync = ? WHERE id = 1", {writes.stamp()});
        out.summary = writes.summary(lodgify_sync_summary(out.path, out.counts)) + moved;
        information = writes.summary(lodgify_sync_information(out.counts)) + moved;
        lodgify_log(s, "OK", out.summary);
    } catch (const std::exception& e) {
        out.summary.clear();
        out.problem = store_error_text(e);
        source_log_quietly(s, lodgify_source(), "ERRORE", out.problem);
        if (!quiet) out.tell(Notice::error(out.problem, LODGIFY_TITLE));
        return out;
    }
    out.completed = true;
    out.refresh = true;
    if (!quiet) out.tell(Notice::info(information, LODGIFY_TITLE));
    return out;
}

SourceOutcome lodgify_sync_failed(Store& s, const std::exception& e, const LodgifyFields& f,
                                  bool quiet) {
    SourceOutcome out;
    if (dynamic_cast<const LodgifyCancelled*>(&e)) {
        out.cancelled = true;
        out.problem = CANCELLED_BY_USER;
        source_log_quietly(s, lodgify_source(), "ATTENZIONE", out.problem);
        return out;
    }
    out.problem = lodgify_redact(store_error_text(e), trim(f.key));
    source_log_quietly(s, lodgify_source(), "ERRORE", out.problem);
    if (!quiet) out.tell(Notice::error(out.problem, LODGIFY_TITLE));
    return out;
}

SourceOutcome lodgify_sync_no_mapping(Store& s, bool quiet) {
    SourceOutcome out;
    out.problem = NO_MAPPING;
    source_log_quietly(s, lodgify_source(), "ATTENZIONE", out.problem);
    if (!quiet) out.tell(Notice::warning(out.problem, LODGIFY_TITLE));
    return out;
}

SourceOutcome lodgify_sync(Store& s, const LodgifyFields& f, bool quiet,
                           const CredentialVault& vault, std::atomic<bool>& cancel,
                           const FetchProgress& progress) {
    try {
        SyncStart st = lodgify_sync_begin(s, f, vault);
        if (st.import_properties) {
            if (cancel.load()) throw LodgifyCancelled();
            try {
                PropertyPage page = lodgify_request_properties(st.connection);
                lodgify_store_properties(s, page);
            } catch (const std::exception& e) {
                // Only logged: the run goes on with what is mapped.
                lodgify_log(s, "ERRORE", lodgify_redact(e.what(), st.connection.key));
            }
        }
        LodgifyMap map = lodgify_mapping(s);
        if (map.empty()) return lodgify_sync_no_mapping(s, quiet);
        FetchedBookings fetched =
            lodgify_fetch_bookings(st.connection, st.window, cancel, progress);
        return lodgify_sync_store(s, map, fetched, quiet);
    } catch (const std::exception& e) {
        return lodgify_sync_failed(s, e, f, quiet);
    }
}

SourceOutcome lodgify_sync(Store& s, const LodgifyFields& f, bool quiet,
                           const CredentialVault& vault) {
    std::atomic<bool> never{false};
    return lodgify_sync(s, f, quiet, vault, never);
}

bool lodgify_auto_sync_wanted(Store& s) {
    auto row = s.one("SELECT auto_sync, api_key FROM lodgify_settings WHERE id = 1");
    return row && whole(row->at(0)) != 0 && !trim(row->at(1).text()).empty();
}

std::optional<SourceOutcome> lodgify_auto_sync(Store& s, const LodgifyFields& f,
                                               const CredentialVault& vault) {
    try {
        // An empty key field with a key stored means the stored key could not
        // be read: a run would only save the empty field over it.
        if (!lodgify_auto_sync_wanted(s) || trim(f.key).empty()) return std::nullopt;
        return lodgify_sync(s, f, true, vault);
    } catch (const std::exception& e) {
        SourceOutcome out;
        out.problem = AUTO_SYNC_PREFIX + lodgify_redact(store_error_text(e), trim(f.key));
        source_log_quietly(s, lodgify_source(), "ERRORE", out.problem);
        return out;
    }
}

}  // namespace rr
