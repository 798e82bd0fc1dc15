#include "files/ical.h"

#include <libical/ical.h>

#include <cstdio>
#include <optional>
#include <set>
#include <unordered_set>

#include "base/text.h"
#include "files/csv_plan.h"

namespace rr {

namespace {

constexpr std::size_t LINE_BYTES = 4 * FILE_FIELD_CHARS + 64;
// Lines of one component and time zones of one file kept at most: a block
// that never ends, or endless zones, cannot fill the memory.
constexpr std::size_t COMPONENT_LINES = 20000;
constexpr std::size_t ZONES = 200;

bool starts_ci(std::string_view line, std::string_view prefix) {
    if (line.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = line[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != prefix[i]) return false;
    }
    return true;
}

std::string cut_field(const char* text, std::int64_t& truncated) {
    std::string s = text ? text : "";
    std::size_t at = utf8_prefix_size(s, FILE_FIELD_CHARS);
    if (at < s.size()) {
        s.resize(at);
        ++truncated;
    }
    return s;
}

icaltimezone* italy() {
    static icaltimezone* zone = [] {
        icaltimezone* z = icaltimezone_get_builtin_timezone("Europe/Rome");
        return z ? z : icaltimezone_get_utc_timezone();
    }();
    return zone;
}

// A time with the zone its TZID names: one of the file's VTIMEZONEs, else a
// zone libical knows by that name.
icaltimetype zoned(icaltimetype t, icalproperty* p, icalcomponent* zones) {
    if (icaltime_is_null_time(t) || t.is_date || icaltime_is_utc(t)) return t;
    icalparameter* param = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER);
    if (!param) return t;
    const char* id = icalparameter_get_tzid(param);
    if (!id || !*id) return t;
    icaltimezone* z = icalcomponent_get_timezone(zones, id);
    if (!z) z = icaltimezone_get_builtin_timezone_from_tzid(id);
    if (!z) z = icaltimezone_get_builtin_timezone(id);
    if (z) t = icaltime_set_timezone(&t, z);
    return t;
}

// The local date in Italy of a zoned time; a date or a floating time as
// written. Empty when it is no date.
std::optional<Date> local_date(icaltimetype t) {
    if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t)) return std::nullopt;
    if (!t.is_date && t.zone) t = icaltime_convert_to_zone(t, italy());
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.year, t.month, t.day);
    return parse_date(std::string_view(buf));
}

std::string text_of(std::optional<Date> d) { return d ? iso_date(*d) : std::string(); }

std::string compact(const Date& d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year, d.month, d.day);
    return buf;
}

icaltimetype event_end(icalcomponent* ev, icaltimetype start, icalcomponent* zones) {
    if (icalproperty* p = icalcomponent_get_first_property(ev, ICAL_DTEND_PROPERTY))
        return zoned(icalproperty_get_dtend(p), p, zones);
    if (icalproperty* p = icalcomponent_get_first_property(ev, ICAL_DURATION_PROPERTY))
        return icaltime_add(start, icalproperty_get_duration(p));
    // Without either, a day event lasts its day and a timed one no time.
    if (start.is_date) {
        icaldurationtype day = icaldurationtype_null_duration();
        day.days = 1;
        return icaltime_add(start, day);
    }
    return start;
}

}  // namespace

std::string ical_stay_code(std::string_view text) { return airbnb_stay_code(text); }

std::string ical_guest(std::string_view summary) {
    std::string t = trim(summary);
    // VRBO's "Reserved - Mario" and the like: the name after the word; the
    // word alone where no name follows.
    for (std::string_view prefix : {"reserved -", "reserved:", "not available -"}) {
        if (t.size() < prefix.size() || ascii_lower(t.substr(0, prefix.size())) != prefix) continue;
        std::string rest = trim(std::string_view(t).substr(prefix.size()));
        t = rest.empty() ? trim(std::string_view(t).substr(0, prefix.size() - 1)) : rest;
        break;
    }
    std::string lower = text_lower(t);
    for (const char* block : {"not available", "closed - not available", "blocked",
                              "airbnb (not available)", "indisponible", "unavailable"})
        if (lower == block) return ICAL_BLOCK_GUEST;
    if (t.empty() || lower == "reserved") return ICAL_DEFAULT_GUEST;
    return t;
}

struct IcalReader::Impl {
    Emit emit;
    Date first, last;  // the stretch of the expansions
    icalcomponent* zones = icalcomponent_new(ICAL_VCALENDAR_COMPONENT);
    icalparser* parser = nullptr;
    std::size_t lines = 0, zone_count = 0;
    int skipped_depth = 0;
    bool cut = false;
    std::string physical, logical;
    bool has_logical = false, cr = false, seen_calendar = false;
    bool windows1252 = false, non_utf8 = false;
    std::optional<std::chrono::steady_clock::time_point> deadline;
    std::size_t ticks = 0;

    // Cheap enough for every line and every step of a rule.
    void tick() {
        if (!deadline || (++ticks & 1023) != 0) return;
        if (std::chrono::steady_clock::now() > *deadline) throw ImportError(ICAL_TOO_SLOW);
    }
    std::int64_t truncated = 0;
    // Occurrences given on their own, which their rule then leaves out.
    std::unordered_set<std::string> replaced;

    ~Impl() {
        if (parser) icalparser_free(parser);
        icalcomponent_free(zones);
    }

    void push(char c) {
        if (physical.size() < LINE_BYTES) physical.push_back(c);
    }

    void end_physical() {
        if (has_logical && !physical.empty() && (physical[0] == ' ' || physical[0] == '\t')) {
            std::string_view more(physical);
            more.remove_prefix(1);
            std::size_t room = LINE_BYTES - std::min(LINE_BYTES, logical.size());
            logical.append(more.substr(0, room));
        } else {
            if (has_logical) dispatch(logical);
            logical.swap(physical);
            has_logical = true;
        }
        physical.clear();
    }

    void finish() {
        if (cr) end_physical();
        cr = false;
        if (!physical.empty()) end_physical();
        if (has_logical) dispatch(logical);
        has_logical = false;
        logical.clear();
        if (parser) close_open();
    }

    void start_component() {
        parser = icalparser_new();
        lines = 0;
        skipped_depth = 0;
        cut = false;
    }

    // A block cut short by the end of the text or of the calendar.
    void close_open() {
        // The parser still owns what it hands back here.
        icalcomponent* c = icalparser_clean(parser);
        icalcomponent* own = c ? icalcomponent_new_clone(c) : nullptr;
        icalparser_free(parser);
        parser = nullptr;
        if (own) take(own);
    }

    void dispatch(std::string& raw) {
        tick();
        std::string line = windows1252 ? windows1252_to_utf8(raw) : utf8_repair(raw);
        if (!windows1252 && line != raw) non_utf8 = true;
        raw.clear();
        if (line.empty()) return;
        const bool begin = starts_ci(line, "BEGIN:"), end = starts_ci(line, "END:");
        if (starts_ci(line, "BEGIN:VCALENDAR") || starts_ci(line, "END:VCALENDAR")) {
            seen_calendar = seen_calendar || begin;
            if (parser) close_open();
            return;
        }
        if (!parser) {
            if (!begin) return;  // the calendar's own properties
            start_component();
        }
        if (++lines > COMPONENT_LINES) {
            cut = true;
            if (begin) {
                ++skipped_depth;
                return;
            }
            if (!end) return;
            if (skipped_depth > 0) {
                --skipped_depth;
                return;
            }
        }
        icalcomponent* c = icalparser_add_line(parser, line.data());
        if (!c) return;
        icalparser_free(parser);
        parser = nullptr;
        if (cut) ++truncated;
        take(c);
    }

    void take(icalcomponent* c) {
        // Freed also when a write of an event throws.
        std::unique_ptr<icalcomponent, void (*)(icalcomponent*)> own(c, icalcomponent_free);
        if (icalcomponent_isa(c) == ICAL_VTIMEZONE_COMPONENT) {
            if (zone_count < ZONES) {
                ++zone_count;
                icalcomponent_add_component(zones, own.release());
            } else {
                ++truncated;
            }
            return;
        }
        visit(c);
    }

    // An event, and the events a block that never closed holds inside it.
    void visit(icalcomponent* c) {
        if (icalcomponent_isa(c) == ICAL_VEVENT_COMPONENT) event(c);
        for (icalcomponent* in = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT); in;
             in = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT)) {
            if (icalcomponent_isa(in) == ICAL_VTIMEZONE_COMPONENT) continue;
            visit(in);
        }
    }

    void event(icalcomponent* ev) {
        IcalEvent e;
        e.uid = cut_field(icalcomponent_get_uid(ev), truncated);
        const std::string summary = cut_field(icalcomponent_get_summary(ev), truncated);
        e.guest = ical_guest(summary);
        e.code = ical_stay_code(e.uid);
        if (e.code.empty()) e.code = ical_stay_code(summary);
        if (e.code.empty())
            if (const char* d = icalcomponent_get_description(ev))
                e.code = ical_stay_code(std::string_view(d).substr(0, 4 * FILE_FIELD_CHARS));
        const bool cancelled = icalcomponent_get_status(ev) == ICAL_STATUS_CANCELLED;

        icalproperty* dtstart = icalcomponent_get_first_property(ev, ICAL_DTSTART_PROPERTY);
        icaltimetype start = icaltime_null_time();
        if (dtstart) start = zoned(icalproperty_get_dtstart(dtstart), dtstart, zones);
        icaltimetype end = icaltime_null_time();
        if (!icaltime_is_null_time(start)) end = event_end(ev, start, zones);

        if (icalproperty* rid = icalcomponent_get_first_property(ev, ICAL_RECURRENCEID_PROPERTY)) {
            auto day = local_date(zoned(icalproperty_get_recurrenceid(rid), rid, zones));
            if (!day || e.uid.empty()) return;
            e.series = e.uid;
            e.uid += "@" + compact(*day);
            replaced.insert(e.uid);
            if (cancelled) return;
            e.replaces = true;
            e.checkin = text_of(local_date(start));
            e.checkout = text_of(local_date(end));
            emit(e);
            return;
        }
        if (cancelled) return;

        icalproperty* rule = icalcomponent_get_first_property(ev, ICAL_RRULE_PROPERTY);
        icalproperty* rdate = icalcomponent_get_first_property(ev, ICAL_RDATE_PROPERTY);
        if ((!rule && !rdate) || icaltime_is_null_time(start)) {
            e.checkin = text_of(local_date(start));
            e.checkout = text_of(local_date(end));
            emit(e);
            return;
        }
        expand(ev, e, start, end, rule);
    }

    void expand(icalcomponent* ev, IcalEvent& e, icaltimetype start, icaltimetype end,
                icalproperty* rule) {
        const icaldurationtype length = icaltime_subtract(end, start);
        std::set<std::string> excluded;
        for (icalproperty* p = icalcomponent_get_first_property(ev, ICAL_EXDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(ev, ICAL_EXDATE_PROPERTY))
            if (auto d = local_date(zoned(icalproperty_get_exdate(p), p, zones)))
                excluded.insert(iso_date(*d));
        const std::string uid = e.uid;
        std::set<std::string> done;
        auto occurrence = [&](icaltimetype at) {
            auto day = local_date(at);
            if (!day || *day < first || *day > last) return;
            std::string in = iso_date(*day);
            if (excluded.count(in) || !done.insert(in).second) return;
            IcalEvent o = e;
            o.uid = uid.empty() ? uid : uid + "@" + compact(*day);
            o.series = uid;
            if (!o.uid.empty() && replaced.count(o.uid)) return;
            icaltimetype out = icaltime_add(at, length);
            if (at.is_date) out.is_date = 1;
            o.checkin = in;
            o.checkout = text_of(local_date(out));
            emit(o);
        };
        if (rule) {
            icalrecurrencetype r = icalproperty_get_rrule(rule);
            if (icalrecur_iterator* it = icalrecur_iterator_new(r, start)) {
                std::unique_ptr<icalrecur_iterator, void (*)(icalrecur_iterator*)> own(
                    it, icalrecur_iterator_free);
                std::size_t steps = 0;
                for (icaltimetype at = icalrecur_iterator_next(it); !icaltime_is_null_time(at);
                     at = icalrecur_iterator_next(it)) {
                    tick();
                    if (++steps > ICAL_RULE_STEPS) {
                        ++truncated;
                        break;
                    }
                    auto day = local_date(at);
                    if (day && *day > last) break;
                    occurrence(at);
                }
            } else {
                occurrence(start);
            }
        } else {
            occurrence(start);
        }
        for (icalproperty* p = icalcomponent_get_first_property(ev, ICAL_RDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(ev, ICAL_RDATE_PROPERTY)) {
            icaldatetimeperiodtype v = icalproperty_get_rdate(p);
            icaltimetype at = icaltime_is_null_time(v.time) ? v.period.start : v.time;
            if (icaltime_is_null_time(at)) continue;
            occurrence(zoned(at, p, zones));
        }
    }
};

IcalReader::IcalReader(Emit emit, std::optional<Date> today) : impl_(std::make_unique<Impl>()) {
    // A fault in the file is the file's, never a reason to stop the program.
    icalerror_set_errors_are_fatal(0);
    impl_->emit = std::move(emit);
    const Date now = today ? *today : rr::today();
    auto years = [&](int n) {
        Date d{now.year + n, now.month, now.day};
        if (d.month == 2 && d.day == 29 && days_in_month(d.year, 2) < 29) d.day = 28;
        return d;
    };
    impl_->first = years(-ICAL_YEARS_BACK);
    impl_->last = years(ICAL_YEARS_AHEAD);
}

IcalReader::~IcalReader() = default;

void IcalReader::feed(std::string_view text) {
    Impl& m = *impl_;
    for (char c : text) {
        if (m.cr) {
            // CR LF ends a line, and so does a CR alone (old Mac files).
            m.cr = false;
            m.end_physical();
            if (c == '\n') continue;
        }
        if (c == '\r')
            m.cr = true;
        else if (c == '\n')
            m.end_physical();
        else
            m.push(c);
    }
}

void IcalReader::finish() { impl_->finish(); }

std::int64_t IcalReader::truncated() const { return impl_->truncated; }

bool IcalReader::calendar() const { return impl_->seen_calendar; }

bool IcalReader::saw_non_utf8() const { return impl_->non_utf8; }

void IcalReader::read_as_windows1252(bool on) { impl_->windows1252 = on; }

void IcalReader::set_deadline(std::chrono::steady_clock::time_point t) { impl_->deadline = t; }

std::vector<IcalEvent> ical_read(std::string_view bytes, std::optional<Date> today) {
    if (bytes.find('\0') != std::string_view::npos) throw ImportError(ICAL_NUL);
    std::vector<IcalEvent> out;
    IcalReader r([&](const IcalEvent& e) { out.push_back(e); }, today);
    r.feed(bytes);
    r.finish();
    return out;
}

}  // namespace rr
