#include "files/ical_import.h"

#include <sodium.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <system_error>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/numbers.h"
#include "base/stay_dates.h"
#include "base/text.h"
#include "files/file_import.h"
#include "model/overlaps.h"
#include "model/settings.h"
#include "net/http.h"
#include "sources/retry.h"
#include "sources/source.h"
#include "sources/writes.h"
#include "store/booking_writer.h"
#include "store/store.h"

namespace rr {

namespace {

// Calendars log in the channel managers' shared log, under "iCal".
void ical_log(Store& s, const std::string& level, const std::string& message) {
    static const SourceDescription d = [] {
        SourceDescription out;
        out.name = ICAL_TITLE;
        out.title = ICAL_TITLE;
        out.log_table = "channel_sync_log";
        out.by_provider = true;
        return out;
    }();
    source_log(s, d, level, message);
}

namespace fs = std::filesystem;

// Where a calendar's events go: the apartment, the calendar's identity on
// its bookings, and the name its fallback identifiers and log lines use.
struct Target {
    std::int64_t property_id = 0;
    std::string key;
    std::string name;
};

bool digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// The hashes of a read's identifiers, in one open table of 8 bytes a slot:
// a calendar of a million events takes a few megabytes, where a node per
// entry would take several times that. Same calls as a std::unordered_set.
class HashSet {
  public:
    std::pair<std::size_t, bool> insert(std::size_t h) {
        if ((size_ + 1) * 4 > slots_.size() * 3) grow();
        const std::size_t v = stored(h), i = slot(v);
        if (slots_[i] == v) return {v, false};
        slots_[i] = v;
        ++size_;
        return {v, true};
    }
    std::size_t count(std::size_t h) const {
        return !slots_.empty() && slots_[slot(stored(h))] != 0 ? 1 : 0;
    }

  private:
    // 0 marks an empty slot: the hash 0 is kept as 1.
    static std::size_t stored(std::size_t h) { return h == 0 ? 1 : h; }
    // Where v is, or the empty slot where it would go.
    std::size_t slot(std::size_t v) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = v & mask;
        while (slots_[i] != 0 && slots_[i] != v) i = (i + 1) & mask;
        return i;
    }
    void grow() {
        std::vector<std::size_t> old = std::move(slots_);
        slots_.assign(old.empty() ? 1024 : old.size() * 2, 0);
        for (std::size_t v : old)
            if (v != 0) slots_[slot(v)] = v;
    }
    std::vector<std::size_t> slots_;
    std::size_t size_ = 0;
};

// One read of a calendar into the store, through the one write path of
// every source, in batches (sources/writes.h).
class CalendarWrites {
  public:
    CalendarWrites(Store& s, Target t) : w_(s), batches_(s), t_(std::move(t)) {
        // The apartment's bookings of the other sources known by a
        // confirmation code, as their identifier (a spreadsheet's) or the
        // platform's code a synchronisation stored: an event with that code
        // is their stay.
        s.each(
            "SELECT external_id, stay_code FROM bookings WHERE property_id = ? AND "
            "external_source <> ? AND (external_id LIKE 'HM%' OR stay_code <> '')",
            {t_.property_id, ICAL_TITLE}, [&](const Cursor& c) {
                std::string_view id = c.text(0);
                if (ical_stay_code(id) == id) coded_.insert(std::string(id));
                if (!c.text(1).empty()) coded_.insert(std::string(c.text(1)));
            });
    }

    void take(const IcalEvent& e) {
        ++events_;
        batches_.open();
        if (e.checkin.empty() || e.checkout.empty()) return w_.skipped(SkipReason::no_dates);
        if (stay_fault(e.checkin, e.checkout, e.guest == ICAL_BLOCK_GUEST))
            return w_.skipped(SkipReason::bad_date);
        if (!first_checkin_ || e.checkin < *first_checkin_) first_checkin_ = e.checkin;
        // The stay is there with its money already: the event only stands
        // for it, and the reading neither adds nor removes it.
        if (!e.code.empty() && coded_.count(e.code))
            return w_.skipped(SkipReason::already_imported);
        if (e.uid.empty()) {
            fallback(e);
            return;
        }
        if (!seen_.insert(key(e.uid)).second && !e.replaces)
            return w_.skipped(SkipReason::already_imported);
        Store& s = w_.store();
        const char* find =
            "SELECT id, property_id, ical_feed, manual_override, checkin, checkout, guest "
            "FROM bookings WHERE external_source = ? AND external_id = ?";
        auto row = s.one(find, {ICAL_TITLE, e.uid});
        // An earlier reader kept a recurring event's first occurrence under
        // its UID alone: that booking is this occurrence.
        if (!row && !e.series.empty()) {
            const BookingMatch first = bookings_where({{&BookingRow::external_source, ICAL_TITLE},
                                                       {&BookingRow::external_id, e.series},
                                                       {&BookingRow::property_id, t_.property_id},
                                                       {&BookingRow::ical_feed, Value()},
                                                       {&BookingRow::checkin, e.checkin}});
            if (update_booking_rows(s, first, {{&BookingRow::external_id, e.uid}}) > 0)
                row = s.one(find, {ICAL_TITLE, e.uid});
        }
        if (!row) {
            insert(e, e.uid);
            return;
        }
        const Value& id = row->get("id");
        // Another calendar's, or moved by hand to another apartment.
        const std::string feed = row->get("ical_feed").text();
        if (whole(row->get("property_id")) != t_.property_id || (!feed.empty() && feed != t_.key))
            return w_.skipped(SkipReason::already_imported);
        if (whole(row->get("manual_override")) != 0) {
            if (feed.empty())
                update_booking_rows(s, booking_with_id(id), {{&BookingRow::ical_feed, t_.key}});
            return w_.skipped(SkipReason::already_imported);
        }
        const bool changed = row->get("checkin").text() != e.checkin ||
                             row->get("checkout").text() != e.checkout ||
                             row->get("guest").text() != e.guest;
        if (!changed) w_.skipped(SkipReason::already_imported);
        if (!changed && !feed.empty()) return;
        const StayBefore was = stay_before(row->get("property_id"), row->get("checkin").text(),
                                           row->get("checkout").text(), "");
        update_booking_rows(s, booking_with_id(id),
                            {{&BookingRow::checkin, e.checkin},
                             {&BookingRow::checkout, e.checkout},
                             {&BookingRow::guest, e.guest},
                             {&BookingRow::ical_feed, t_.key},
                             {&BookingRow::last_synced_at, w_.stamp()}});
        if (changed) {
            w_.changed(id.as_int(), t_.property_id, was);
            ++updated_;
        }
        batches_.written(false);
    }

    // The complete new version read: what it no longer holds goes, from the
    // cutoff on. Past stays stay; so do the ones edited by hand, logged.
    void remove_vanished() {
        Store& s = w_.store();
        const std::string cutoff = ical_removal_cutoff(first_checkin_, rr::today());
        struct Gone {
            Value id;
            std::string uid, checkin, checkout;
            bool edited = false;
        };
        std::vector<Gone> gone;
        s.each(
            "SELECT id, external_id, manual_override, checkin, checkout FROM bookings "
            "WHERE external_source = ? AND property_id = ? AND ical_feed = ? AND checkout > ?",
            {ICAL_TITLE, t_.property_id, t_.key, cutoff}, [&](const Cursor& c) {
                std::string uid(c.text(1));
                if (seen_.count(key(uid))) return;
                gone.push_back({c.value(0), std::move(uid), std::string(c.text(3)),
                                std::string(c.text(4)), c.integer(2) != 0});
            });
        for (const Gone& g : gone) {
            batches_.open();
            if (g.edited) {
                // Now the user's own: no later read of the calendar looks at it.
                update_booking_rows(s, booking_with_id(g.id), {{&BookingRow::ical_feed, Value()}});
                ++kept_;
                ical_log(s, "ATTENZIONE",
                         "Evento " + g.uid + " (" + g.checkin + " - " + g.checkout +
                             ") non più in " + t_.name + ": tenuto perché modificato a mano.");
                continue;
            }
            delete_booking_rows(s, booking_with_id(g.id));
            ++removed_;
            batches_.written(false);
        }
    }

    void truncated(std::int64_t n) { w_.truncated(n); }
    std::int64_t inserted() const { return inserted_; }
    // Events met, whatever became of them.
    std::int64_t events() const { return events_; }
    // Whether the calendar's earlier read left stays that end after today.
    bool had_future_events() {
        return w_.store()
            .one(
                "SELECT 1 FROM bookings WHERE external_source = ? AND property_id = ? AND "
                "ical_feed = ? AND checkout > ? LIMIT 1",
                {ICAL_TITLE, t_.property_id, t_.key, iso_date(rr::today())})
            .has_value();
    }
    bool wrote_any() const { return inserted_ + updated_ + removed_ > 0; }

    // The run stops on a failure: the open batch is committed (or dropped
    // whole when it cannot be); the bookings inserted and stored.
    std::int64_t stop() {
        const std::int64_t pending = inserted_ - batches_.committed();
        if (!batches_.close()) inserted_ -= pending;
        return inserted_;
    }

    std::string finish() {
        batches_.commit();
        w_.finish();
        std::string text = ical_import_text(inserted_);
        if (updated_ > 0) text += "\nEventi aggiornati: " + std::to_string(updated_);
        if (removed_ > 0) text += "\nEventi rimossi: " + std::to_string(removed_);
        if (kept_ > 0) text += "\nEventi modificati a mano tenuti: " + std::to_string(kept_);
        return w_.summary(text);
    }

  private:
    // An event without UID: "ical-N-NAME", N the events this read inserted
    // so far. That number can differ from an earlier read's, so a stay
    // already imported under such an identifier is the same event.
    void fallback(const IcalEvent& e) {
        Store& s = w_.store();
        const std::string suffix = "-" + t_.name;
        std::optional<std::string> found;
        s.each(
            "SELECT external_id FROM bookings WHERE external_source = ? AND property_id = ? AND "
            "checkin = ? AND checkout = ? AND external_id LIKE 'ical-%'",
            {ICAL_TITLE, t_.property_id, e.checkin, e.checkout}, [&](const Cursor& c) {
                std::string_view id = c.text(0);
                if (found || id.size() <= 5 + suffix.size() || !id.ends_with(suffix)) return;
                if (digits(id.substr(5, id.size() - 5 - suffix.size()))) found = std::string(id);
            });
        if (found) {
            seen_.insert(key(*found));
            w_.skipped(SkipReason::already_imported);
            update_booking_rows(s,
                                bookings_where({{&BookingRow::external_source, ICAL_TITLE},
                                                {&BookingRow::external_id, *found},
                                                {&BookingRow::ical_feed, Value()}}),
                                {{&BookingRow::ical_feed, t_.key}});
            return;
        }
        std::string id = "ical-" + std::to_string(inserted_) + suffix;
        seen_.insert(key(id));
        insert(e, id);
    }

    void insert(const IcalEvent& e, const std::string& id) {
        BookingRow row = w_.new_booking(t_.property_id, ICAL_TITLE, ICAL_TITLE);
        w_.priced(row);
        row.guest = e.guest;
        row.checkin = e.checkin;
        row.checkout = e.checkout;
        row.gross = 0;
        row.notes = std::string("Importata da ") + ICAL_TITLE;
        row.guests = 1;
        row.external_id = id;
        row.ical_feed = t_.key;
        if (!e.code.empty()) row.stay_code = e.code;
        if (!w_.insert(std::move(row))) {
            w_.skipped(SkipReason::already_imported);
            return;
        }
        ++inserted_;
        batches_.written();
    }

    static std::size_t key(std::string_view id) { return std::hash<std::string_view>{}(id); }

    BookingWrites w_;
    WriteBatches batches_;  // after w_: closed before the disk catches up
    Target t_;
    // The identifiers this read met, as hashes: a feed of any length stays
    // small in memory.
    HashSet seen_;
    std::unordered_set<std::string> coded_;
    std::optional<std::string> first_checkin_;
    std::int64_t inserted_ = 0, updated_ = 0, removed_ = 0, kept_ = 0, events_ = 0;
};

// The apartment, or the notice that stops the import.
std::optional<std::int64_t> apartment_of(Store& s, std::string_view apartment,
                                         FileImportResult& out) {
    PropMap map = props(s).map;
    if (map.empty()) {
        out.notice = Notice::warning(ICAL_NO_PROPERTY, ICAL_TITLE);
        return std::nullopt;
    }
    std::optional<std::int64_t> pid = prop_id(map, apartment);
    if (!pid)
        out.notice =
            Notice::error("Immobile non trovato: " + std::string(apartment) + ".", ICAL_TITLE);
    return pid;
}

// What a first reading, which writes nothing, tells of a calendar: within
// its bounds (else ImportError), a calendar at all, its text's encoding.
struct CalendarShape {
    std::size_t events = 0;
    bool calendar = false;
    bool windows1252 = false;
};

template <typename Next>
CalendarShape measure_calendar(Next next) {
    CalendarShape shape;
    IcalReader r([&](const IcalEvent&) {
        if (++shape.events > ICAL_MAX_EVENTS) throw ImportError(ICAL_TOO_MANY);
    });
    r.set_deadline(std::chrono::steady_clock::now() + std::chrono::seconds(ICAL_MAX_SECONDS));
    for (std::string_view piece = next(); !piece.empty(); piece = next()) r.feed(piece);
    r.finish();
    shape.calendar = r.calendar();
    shape.windows1252 = r.saw_non_utf8();
    return shape;
}

// Reads a calendar into the target: once to measure it, writing nothing,
// then again to write it. pieces() gives a fresh reading of the text piece
// by piece. whole_calendar: the text must be a VCALENDAR (an answer from a
// server, which may be a page of another kind); else loose events will do,
// but text with neither is no calendar.
template <typename Pieces>
FileImportResult read_calendar(Store& s, const Target& t, Pieces pieces, bool whole_calendar) {
    FileImportResult out;
    CalendarShape shape;
    try {
        shape = measure_calendar(pieces());
        if (whole_calendar && !shape.calendar) throw ImportError(ICAL_NOT_CALENDAR);
        if (!shape.calendar && shape.events == 0) throw ImportError(ICAL_NOT_A_FILE_CALENDAR);
    } catch (const std::exception& e) {
        out.notice = Notice::error(import_failure_text(e), ICAL_TITLE);
        return out;
    }
    auto next = pieces();
    CalendarWrites w(s, t);
    try {
        IcalReader r([&](const IcalEvent& e) { w.take(e); });
        r.read_as_windows1252(shape.windows1252);
        for (std::string_view piece = next(); !piece.empty(); piece = next()) r.feed(piece);
        r.finish();
        w.truncated(r.truncated());
        if (whole_calendar && !r.calendar()) throw ImportError(ICAL_NOT_CALENDAR);
        // A calendar with no event where the last read had stays to come is
        // an account disconnected or a listing unpublished, not every stay
        // cancelled: nothing goes, and the read says so.
        if (r.calendar() && w.events() == 0 && w.had_future_events()) {
            out.refresh = w.wrote_any();
            out.notice = Notice::warning(ICAL_EMPTY, ICAL_TITLE);
            return out;
        }
        // Loose events are no whole calendar: they only add.
        if (r.calendar()) w.remove_vanished();
    } catch (const std::exception& e) {
        out.count = w.stop();
        out.refresh = w.wrote_any();
        out.notice = Notice::error(import_failure_text(e), ICAL_TITLE);
        return out;
    }
    out.count = w.inserted();
    out.ok = true;
    out.refresh = true;
    out.notice = Notice::info(w.finish(), ICAL_TITLE);
    return out;
}

// A fetched answer into the target; nothing is written from one that is not
// text.
FileImportResult read_body(Store& s, const Target& t, const std::string& body) {
    if (std::memchr(body.data(), '\0', body.size())) {
        FileImportResult out;
        out.notice = Notice::error(ICAL_NUL, ICAL_TITLE);
        return out;
    }
    return read_calendar(
        s, t,
        [&] {
            return [&body, given = false]() mutable -> std::string_view {
                if (given) return {};
                given = true;
                return body;
            };
        },
        true);
}

FileImportResult read_address(Store& s, const Target& t, const std::string& address,
                              const std::atomic<bool>* abort) {
    std::string body;
    try {
        body = ical_fetch(address, abort);
    } catch (const std::exception& e) {
        FileImportResult out;
        out.notice = Notice::error(import_failure_text(e), ICAL_TITLE);
        return out;
    }
    return read_body(s, t, body);
}

std::string host_of(std::string_view address) {
    std::size_t at = address.find("://");
    std::string_view rest = at == std::string_view::npos ? address : address.substr(at + 3);
    return std::string(rest.substr(0, rest.find_first_of("/?#")));
}

}  // namespace

std::string ical_import_text(std::int64_t count) {
    return "Eventi importati: " + std::to_string(count);
}

std::string ical_feed_key_of_address(std::string_view address) {
    if (sodium_init() < 0) throw ImportError("Impossibile inizializzare libsodium.");
    unsigned char digest[16];
    crypto_generichash(digest, sizeof digest,
                       reinterpret_cast<const unsigned char*>(address.data()), address.size(),
                       nullptr, 0);
    static const char* hex = "0123456789abcdef";
    std::string out = "url:";
    for (unsigned char c : digest) {
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 15]);
    }
    return out;
}

std::string ical_feed_key_of_file(const fs::path& file) {
    return "file:" + file.filename().string();
}

std::string ical_removal_cutoff(const std::optional<std::string>& first_checkin, const Date& day) {
    std::string t = iso_date(day);
    return first_checkin && *first_checkin < t ? *first_checkin : t;
}

FileImportResult channel_import_ical(Store& s, const fs::path& file, std::string_view apartment) {
    FileImportResult out;
    try {
        std::optional<std::int64_t> pid = apartment_of(s, apartment, out);
        if (!pid) return out;
        // Nothing is written from a file that is not text.
        {
            FileReader check(file);
            for (std::string_view piece = check.next(); !piece.empty(); piece = check.next())
                if (std::memchr(piece.data(), '\0', piece.size())) throw ImportError(ICAL_NUL);
        }
        FileImportResult r = read_calendar(
            s, Target{*pid, ical_feed_key_of_file(file), file.filename().string()},
            [&] { return [in = std::make_shared<FileReader>(file)] { return in->next(); }; },
            false);
        if (r.notice.kind == Notice::Kind::warning)
            ical_log(s, "ATTENZIONE", file.filename().string() + ": " + r.notice.text);
        return r;
    } catch (const std::exception& e) {
        out.notice = Notice::error(import_failure_text(e), ICAL_TITLE);
    }
    return out;
}

FileImportResult ical_import_address(Store& s, const std::string& address,
                                     std::string_view apartment, const std::atomic<bool>* abort) {
    FileImportResult out;
    try {
        std::optional<std::int64_t> pid = apartment_of(s, apartment, out);
        if (!pid) return out;
        const std::string url = ical_https_address(address);
        FileImportResult r =
            read_address(s, Target{*pid, ical_feed_key_of_address(url), host_of(url)}, url, abort);
        if (r.notice.kind == Notice::Kind::warning)
            ical_log(s, "ATTENZIONE", host_of(url) + ": " + r.notice.text);
        return r;
    } catch (const std::exception& e) {
        out.notice = Notice::error(import_failure_text(e), ICAL_TITLE);
    }
    return out;
}

std::vector<IcalFeed> ical_feeds(Store& s) {
    std::vector<IcalFeed> out;
    s.each(
        "SELECT f.id, f.property_id, p.name, f.address, f.name, f.last_read FROM ical_feeds f "
        "LEFT JOIN properties p ON p.id = f.property_id ORDER BY p.name, f.name, f.id",
        {}, [&](const Cursor& c) {
            IcalFeed& f = out.emplace_back();
            f.id = c.integer(0);
            f.property_id = c.integer(1);
            f.apartment = c.text(2);
            f.address = c.text(3);
            f.name = c.text(4);
            f.last_read = c.text(5);
        });
    return out;
}

std::int64_t ical_feed_add(Store& s, std::string_view apartment, std::string_view address,
                           std::string_view name) {
    std::optional<std::int64_t> pid = prop_id(props(s).map, apartment);
    if (!pid) throw ImportError("Immobile non trovato: " + std::string(apartment) + ".");
    const std::string url = ical_https_address(address);
    if (!net::address_allowed(url) || host_of(url).empty()) throw ImportError(ICAL_BAD_ADDRESS);
    std::string title = trim(name);
    if (title.empty()) title = host_of(url);
    std::int64_t id = 0;
    s.transaction([&] {
        if (s.one("SELECT 1 FROM ical_feeds WHERE property_id = ? AND address = ?", {*pid, url}))
            throw ImportError("Questo calendario è già salvato per " + std::string(apartment) +
                              ".");
        s.run("INSERT INTO ical_feeds (property_id, address, name, last_read) VALUES (?, ?, ?, '')",
              {*pid, url, title});
        id = s.last_insert_id();
    });
    return id;
}

void ical_feed_remove(Store& s, std::int64_t id) {
    s.run("DELETE FROM ical_feeds WHERE id = ?", {id});
}

std::string ical_address_shown(std::string_view address) {
    std::size_t q = address.find_first_of("?#");
    if (q == std::string_view::npos) return std::string(address);
    return std::string(address.substr(0, q)) + "?…";
}

std::string ical_https_address(std::string_view address) {
    const std::string a = trim(address);
    // webcal:// is how calendar pages hand a feed to a calendar program:
    // the same address over HTTPS.
    if (a.size() >= 9 && ascii_lower(a.substr(0, 9)) == "webcal://")
        return "https://" + a.substr(9);
    return a;
}

bool ical_is_address(std::string_view text) {
    const std::string a = ascii_lower(ical_https_address(text));
    return a.rfind("https://", 0) == 0 || a.rfind("http://", 0) == 0;
}

std::string ical_moved_text(long status, std::string_view location) {
    return "Il calendario è stato spostato (HTTP " + std::to_string(status) + " verso " +
           (location.empty() ? std::string("un indirizzo non indicato")
                             : ical_address_shown(location)) +
           "): indirizzo non seguito.";
}

namespace {

// A subscribed calendar as the engine sees it: no key, the transport's own
// texts for a failed answer.
const SourceDescription& feed_source() {
    static const SourceDescription d = [] {
        SourceDescription f;
        f.name = ICAL_TITLE;
        f.title = ICAL_TITLE;
        return f;
    }();
    return d;
}

}  // namespace

std::string ical_fetch(const std::string& given, const std::atomic<bool>* abort) {
    const std::string address = ical_https_address(given);
    if (!net::address_allowed(address)) throw ImportError(ICAL_BAD_ADDRESS);
    SourceConnection c;
    c.abort = abort;
    SourceCall call;
    call.accept = "text/calendar";
    try {
        SourceRetries retries(abort);
        return retries.ask_text([&] { return source_fetch(feed_source(), c, address, call); });
    } catch (const SourceHttpError& e) {
        // A calendar that moved is followed only once the user saves the new
        // address: a redirect could lead anywhere.
        if (e.status() >= 300 && e.status() <= 399)
            throw ImportError(ical_moved_text(e.status(), e.location()));
        throw;
    }
}

namespace {

void log_read(Store& s, const IcalFeed& feed, const FileImportResult& r) {
    ical_log(s,
             r.ok                                     ? "OK"
             : r.notice.kind == Notice::Kind::warning ? "ATTENZIONE"
                                                      : "ERRORE",
             "Calendario " + feed.name + " (" + feed.apartment + "): " + r.notice.text);
}

}  // namespace

FileImportResult ical_feed_store(Store& s, const IcalFeed& feed, const std::string& body) {
    FileImportResult r = read_body(
        s, Target{feed.property_id, ical_feed_key_of_address(feed.address), feed.name}, body);
    try {
        if (r.ok) s.run("UPDATE ical_feeds SET last_read = ? WHERE id = ?", {now_iso(), feed.id});
        log_read(s, feed, r);
    } catch (const std::exception& e) {
        if (r.ok) {
            r.ok = false;
            r.notice = Notice::error(import_failure_text(e), ICAL_TITLE);
        }
    }
    return r;
}

FileImportResult ical_feed_failure(Store& s, const IcalFeed& feed, const std::exception& e) {
    FileImportResult r;
    r.notice = Notice::error(import_failure_text(e), ICAL_TITLE);
    try {
        log_read(s, feed, r);
    } catch (const std::exception&) {
        // The read failed already; the box tells it.
    }
    return r;
}

FileImportResult ical_feed_read(Store& s, const IcalFeed& feed, const std::atomic<bool>* abort) {
    std::string body;
    try {
        body = ical_fetch(feed.address, abort);
    } catch (const std::exception& e) {
        return ical_feed_failure(s, feed, e);
    }
    return ical_feed_store(s, feed, body);
}

std::string ical_feed_title(const IcalFeed& f) {
    return "Calendario " + f.name + " (" + f.apartment + "):\n";
}

IcalSyncOutcome ical_sync_feeds(Store& s, const std::atomic<bool>* abort) {
    IcalSyncOutcome out;
    for (const IcalFeed& f : ical_feeds(s)) {
        if (f.apartment.empty()) continue;  // its apartment is in the bin
        if (abort && abort->load()) {
            out.ok = false;
            out.failed.push_back(ical_feed_title(f) + net::CANCELLED);
            continue;
        }
        FileImportResult r = ical_feed_read(s, f, abort);
        ++out.read;
        out.refresh = out.refresh || r.refresh;
        if (r.ok) {
            out.done.push_back(ical_feed_title(f) + r.notice.text);
        } else {
            out.ok = false;
            out.failed.push_back(ical_feed_title(f) + r.notice.text);
        }
    }
    return out;
}

}  // namespace rr
