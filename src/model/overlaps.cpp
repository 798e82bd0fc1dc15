#include "model/overlaps.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <stdexcept>
#include <tuple>
#include <unordered_set>

#include "base/numbers.h"
#include "base/text.h"
#include "model/overlaps_load.h"
#include "store/store.h"

namespace rr {

const char* overlap_kind_code(OverlapKind k) {
    return k == OverlapKind::duplicate ? "duplicate" : "overlap";
}

const char* overlap_kind_label(OverlapKind k) {
    return k == OverlapKind::duplicate ? "Possibile doppione" : "Sovrapposizione";
}

namespace {

// Puts spans in the order (apartment rank, check-in, position); they come in
// position order. The usual case packs each sort key into 32 bits (the rank,
// then the check-in day), which a stable radix sort orders several times
// faster than comparing records.
void sort_spans(std::vector<StaySpan>& spans) {
    if (spans.empty()) return;
    std::uint32_t top = 0;
    std::int32_t first_day = spans[0].checkin, last_day = spans[0].checkin;
    for (const StaySpan& sp : spans) {
        top = std::max(top, sp.rank);
        first_day = std::min(first_day, sp.checkin);
        last_day = std::max(last_day, sp.checkin);
    }
    auto bits = [](std::uint64_t v) {
        int n = 0;
        while (v >> n) ++n;
        return n;
    };
    const int day_bits = bits(static_cast<std::uint64_t>(std::int64_t{last_day} - first_day));
    const int key_bits = day_bits + bits(top);
    if (key_bits > 32 || spans.size() >= (std::size_t{1} << 32)) {
        std::stable_sort(spans.begin(), spans.end(), [](const StaySpan& x, const StaySpan& y) {
            return x.rank != y.rank ? x.rank < y.rank : x.checkin < y.checkin;
        });
        return;
    }
    // 11 bits a pass; a stable sort keeps equal keys in position order.
    std::vector<std::uint32_t> key(spans.size()), idx(spans.size()), tmp(spans.size());
    for (std::size_t i = 0; i < spans.size(); ++i) {
        key[i] = static_cast<std::uint32_t>(
            static_cast<std::uint64_t>(spans[i].rank) << day_bits |
            static_cast<std::uint64_t>(std::int64_t{spans[i].checkin} - first_day));
        idx[i] = static_cast<std::uint32_t>(i);
    }
    constexpr int STEP = 11;
    constexpr std::uint32_t MASK = (1u << STEP) - 1;
    std::vector<std::uint32_t> count;
    for (int shift = 0; shift < key_bits; shift += STEP) {
        count.assign((1u << STEP) + 1, 0);
        for (std::uint32_t i : idx) ++count[((key[i] >> shift) & MASK) + 1];
        for (std::size_t c = 1; c < count.size(); ++c) count[c] += count[c - 1];
        for (std::uint32_t i : idx) tmp[count[(key[i] >> shift) & MASK]++] = i;
        idx.swap(tmp);
    }
    std::vector<StaySpan> sorted;
    sorted.reserve(spans.size());
    for (std::uint32_t i : idx) sorted.push_back(spans[i]);
    spans = std::move(sorted);
}

// Two spans sharing a night: indexes in the sorted spans, earlier the one
// whose check-in is not after the other's.
struct SpanPair {
    std::size_t earlier = 0;
    std::size_t later = 0;
    int nights = 0;
    OverlapKind kind = OverlapKind::overlap;
};

// One sweep over sorted spans that keeps each apartment's stays still
// running; visits pairs until visit returns false, counts them to the end.
template <class Visit>
std::size_t sweep_spans(const std::vector<StaySpan>& spans, Visit&& visit) {
    std::size_t total = 0;
    bool visiting = true;
    std::vector<std::size_t> running;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const StaySpan& s = spans[i];
        if (i == 0 || spans[i - 1].rank != s.rank) running.clear();
        // A check-out on the day of this check-in frees the night.
        std::erase_if(running, [&](std::size_t r) { return spans[r].checkout <= s.checkin; });
        total += running.size();
        for (std::size_t k = 0; visiting && k < running.size(); ++k) {
            const StaySpan& o = spans[running[k]];
            // o started on or before s: the shared nights start at s's check-in.
            SpanPair p;
            p.earlier = running[k];
            p.later = i;
            p.nights = std::min(o.checkout, s.checkout) - s.checkin;
            p.kind = o.checkin == s.checkin && o.checkout == s.checkout ? OverlapKind::duplicate
                                                                        : OverlapKind::overlap;
            visiting = visit(p);
        }
        running.push_back(i);
    }
    return total;
}

}  // namespace

std::size_t sweep_overlaps(std::vector<Stay>& stays,
                           const std::function<bool(const StayOverlap&)>& visit) {
    auto id_order = [](const Stay& x, const Stay& y) { return x.id < y.id; };
    if (!std::is_sorted(stays.begin(), stays.end(), id_order))
        std::sort(stays.begin(), stays.end(), id_order);
    // Apartments ranked in the order of their ids: through a table by id
    // when the ids are close together, as they are in practice.
    std::int64_t low = 0, high = 0;
    for (std::size_t i = 0; i < stays.size(); ++i) {
        low = i == 0 ? stays[i].property_id : std::min(low, stays[i].property_id);
        high = i == 0 ? stays[i].property_id : std::max(high, stays[i].property_id);
    }
    constexpr std::uint32_t NONE = 0xFFFFFFFFu;
    const bool table = !stays.empty() && high - low < (std::int64_t{1} << 20);
    std::vector<std::uint32_t> by_id;
    std::unordered_map<std::int64_t, std::uint32_t> by_map;
    if (table) {
        by_id.assign(static_cast<std::size_t>(high - low) + 1, NONE);
        for (const Stay& st : stays) by_id[static_cast<std::size_t>(st.property_id - low)] = 0;
        std::uint32_t next = 0;
        for (std::uint32_t& r : by_id)
            if (r != NONE) r = next++;
    } else {
        for (const Stay& st : stays) by_map.emplace(st.property_id, 0);
        std::vector<std::int64_t> ids;
        for (const auto& [id, r] : by_map) ids.push_back(id);
        std::sort(ids.begin(), ids.end());
        for (std::size_t i = 0; i < ids.size(); ++i) by_map[ids[i]] = static_cast<std::uint32_t>(i);
    }
    std::vector<StaySpan> spans;
    spans.reserve(stays.size());
    for (std::size_t i = 0; i < stays.size(); ++i) {
        const std::int64_t pid = stays[i].property_id;
        spans.push_back({static_cast<std::uint32_t>(i),
                         table ? by_id[static_cast<std::size_t>(pid - low)] : by_map.at(pid),
                         static_cast<std::int32_t>(stays[i].checkin.serial()),
                         static_cast<std::int32_t>(stays[i].checkout.serial())});
    }
    sort_spans(spans);
    bool visiting = static_cast<bool>(visit);
    return sweep_spans(spans, [&](const SpanPair& sp) {
        if (!visiting) return false;
        // Positions in id order: the lower one is the lower id.
        const std::size_t earlier = spans[sp.earlier].pos, later = spans[sp.later].pos;
        StayOverlap p;
        p.a = std::min(earlier, later);
        p.b = std::max(earlier, later);
        p.first_night = date_of_serial(spans[sp.later].checkin);
        p.nights = sp.nights;
        p.kind = sp.kind;
        visiting = visit(p);
        return visiting;
    });
}

std::vector<StayOverlap> sweep_overlaps(std::vector<Stay>& stays) {
    std::vector<StayOverlap> out;
    sweep_overlaps(stays, [&](const StayOverlap& p) {
        out.push_back(p);
        return true;
    });
    return out;
}

namespace {

using CheckedMap = std::map<std::pair<std::int64_t, std::int64_t>, const Snapshot::CheckedPair*>;

CheckedMap checked_map(const std::vector<Snapshot::CheckedPair>& rows) {
    CheckedMap m;
    for (const auto& c : rows) m[{c.first_id, c.second_id}] = &c;
    return m;
}

bool same_as_checked(const Stay& s, std::optional<std::int64_t> pid, const std::string& ci,
                     const std::string& co) {
    return pid && *pid == s.property_id && parse_date(ci) == s.checkin &&
           parse_date(co) == s.checkout;
}

// The mark holds while both bookings keep the apartment and the dates they
// had when it was set.
bool still_checked(const CheckedMap& m, const Stay& first, const Stay& second) {
    auto it = m.find({first.id, second.id});
    if (it == m.end()) return false;
    const Snapshot::CheckedPair& c = *it->second;
    return same_as_checked(first, c.first_property_id, c.first_checkin, c.first_checkout) &&
           same_as_checked(second, c.second_property_id, c.second_checkin, c.second_checkout);
}

bool still_checked(const CheckedMap& m, const BookingRec& first, const BookingRec& second) {
    return still_checked(
        m, Stay{first.id, *first.property_id, *first.checkin_date, *first.checkout_date, 0},
        Stay{second.id, *second.property_id, *second.checkin_date, *second.checkout_date, 0});
}

bool still_checked(const CheckedMap& m, const OverlapStay& first, const OverlapStay& second) {
    return still_checked(
        m, Stay{first.id, first.property_id, first.checkin_date, first.checkout_date, 0},
        Stay{second.id, second.property_id, second.checkin_date, second.checkout_date, 0});
}

std::optional<Stay> stay_of(const BookingRec& b, bool property_exists) {
    if (!has_nights(b) || !property_exists || !b.property_id) return std::nullopt;
    return Stay{b.id, *b.property_id, *b.checkin_date, *b.checkout_date, 0};
}

std::string shown_text(const std::string& t) { return t.empty() ? "(vuoto)" : t; }

}  // namespace

std::optional<Stay> counted_stay(const BookingRec& b) { return stay_of(b, b.imm != nullptr); }

namespace {

// Marks that hold: both bookings still take part, still share a night, and
// keep the apartment and dates they had when marked.
std::optional<Stay> counted(const BookingRec& b) { return stay_of(b, b.imm != nullptr); }
// Only stays are kept.
std::optional<Stay> counted(const OverlapStay& s) {
    return Stay{s.id, s.property_id, s.checkin_date, s.checkout_date, 0};
}

template <class Rec>
std::size_t holding_marks(const std::vector<Rec>& recs, const CheckedMap& checked,
                          std::optional<std::int64_t> property) {
    auto find = [&](std::int64_t id) -> const Rec* {
        auto it = std::lower_bound(recs.begin(), recs.end(), id,
                                   [](const Rec& b, std::int64_t v) { return b.id < v; });
        return it != recs.end() && it->id == id ? &*it : nullptr;
    };
    std::size_t n = 0;
    for (const auto& [key, row] : checked) {
        const Rec* a = find(key.first);
        const Rec* b = find(key.second);
        if (!a || !b) continue;
        auto sa = counted(*a);
        auto sb = counted(*b);
        if (!sa || !sb || sa->property_id != sb->property_id) continue;
        if (property && sa->property_id != *property) continue;
        if (std::max(sa->checkin, sb->checkin) >= std::min(sa->checkout, sb->checkout)) continue;
        if (still_checked(checked, *sa, *sb)) ++n;
    }
    return n;
}

}  // namespace

namespace {

// The pairs of the spans, sorted here, by apartment and first night.
// Rec: the records the spans' positions are in; Pair: what a visit gets.
template <class Pair, class Rec>
std::size_t visit_stays(const std::vector<Rec>& recs,
                        const std::vector<Snapshot::CheckedPair>& marks,
                        std::vector<StaySpan>& spans, std::optional<std::int64_t> property,
                        const std::function<bool(const Pair&)>& visit) {
    const CheckedMap checked = checked_map(marks);
    // Pairs of one apartment and first night, put in order of ids.
    std::vector<Pair> night;
    std::int64_t night_rank = -1;
    bool going = true;
    auto flush = [&] {
        std::sort(night.begin(), night.end(), [](const Pair& x, const Pair& y) {
            return std::make_pair(x.first->id, x.second->id) <
                   std::make_pair(y.first->id, y.second->id);
        });
        for (const Pair& p : night)
            if (going) going = visit(p);
        night.clear();
        return going;
    };
    sort_spans(spans);
    std::int32_t night_day = 0;
    const std::size_t total = sweep_spans(spans, [&](const SpanPair& o) {
        const StaySpan& e = spans[o.earlier];
        const StaySpan& l = spans[o.later];
        const std::int64_t r = l.rank;
        if (!night.empty() && (r != night_rank || l.checkin != night_day) && !flush()) return false;
        night_rank = r;
        night_day = l.checkin;
        Pair p;
        p.first = &recs[std::min(e.pos, l.pos)];
        p.second = &recs[std::max(e.pos, l.pos)];
        p.kind = o.kind;
        p.first_night = date_of_serial(l.checkin);
        p.nights = o.nights;
        p.checked = !checked.empty() && still_checked(checked, *p.first, *p.second);
        night.push_back(p);
        return true;
    });
    if (going && !night.empty()) flush();
    return total - holding_marks(recs, checked, property);
}

// The spans of one apartment alone when property is given.
void keep_property(const Snapshot& snap, std::optional<std::int64_t> property,
                   std::vector<StaySpan>& spans) {
    if (!property) return;
    const std::optional<std::uint32_t> rank = snap.property_rank(property);
    std::erase_if(spans, [&](const StaySpan& sp) { return !rank || sp.rank != *rank; });
}

}  // namespace

std::size_t visit_overlaps(const Snapshot& snap, std::optional<std::int64_t> property,
                           const std::function<bool(const OverlapPair&)>& visit) {
    std::vector<StaySpan> spans = snap.stay_spans();
    keep_property(snap, property, spans);
    return visit_stays(snap.bookings, snap.checked_pairs, spans, property, visit);
}

std::size_t visit_overlaps(const OverlapStays& st, std::optional<std::int64_t> property,
                           const std::function<bool(const OverlapStayPair&)>& visit) {
    std::vector<StaySpan> spans = st.spans;
    keep_property(st.heads, property, spans);
    return visit_stays(st.stays, st.heads.checked_pairs, spans, property, visit);
}

OverlapReport find_overlaps(const Snapshot& snap) {
    OverlapReport r;
    // What the load gathered: no pass over the records here.
    std::vector<StaySpan> spans = snap.stay_spans();
    r.dates = snap.date_problems();

    r.unchecked = visit_stays<OverlapPair>(snap.bookings, snap.checked_pairs, spans, std::nullopt,
                                           [&](const OverlapPair& p) {
                                               r.pairs.push_back(p);
                                               return r.pairs.size() < OVERLAP_PAIRS_KEPT;
                                           });

    r.bookings_ = &snap.bookings;
    r.offsets_.assign(snap.bookings.size() + 1, 0);
    auto pos = [&](const BookingRec* b) {
        return static_cast<std::size_t>(b - snap.bookings.data());
    };
    for (const OverlapPair& p : r.pairs)
        if (!p.checked) {
            ++r.offsets_[pos(p.first) + 1];
            ++r.offsets_[pos(p.second) + 1];
        }
    for (std::size_t i = 1; i < r.offsets_.size(); ++i) r.offsets_[i] += r.offsets_[i - 1];
    r.members_.resize(r.offsets_.back());
    std::vector<std::uint32_t> fill(r.offsets_.begin(), r.offsets_.end() - 1);
    for (std::size_t i = 0; i < r.pairs.size(); ++i) {
        const OverlapPair& p = r.pairs[i];
        if (p.checked) continue;
        for (const BookingRec* b : {p.first, p.second})
            r.members_[fill[pos(b)]++] = static_cast<std::uint32_t>(i);
    }
    return r;
}

const OverlapReport& Snapshot::overlaps() const {
    std::call_once(*overlaps_once_, [this] {
        overlaps_ = std::make_shared<const OverlapReport>(find_overlaps(*this));
    });
    return *overlaps_;
}

std::vector<const OverlapPair*> OverlapReport::open_pairs(const Snapshot& snap,
                                                          const std::string& property) const {
    const std::optional<std::int64_t> pid = prop_id(snap.prop_map, property);
    std::vector<const OverlapPair*> out;
    for (const OverlapPair& p : pairs)
        if (!p.checked && (!pid || *p.first->property_id == *pid)) out.push_back(&p);
    return out;
}

std::optional<std::size_t> OverlapReport::position(std::int64_t booking_id) const {
    if (!bookings_) return std::nullopt;
    auto it = std::lower_bound(bookings_->begin(), bookings_->end(), booking_id,
                               [](const BookingRec& b, std::int64_t v) { return b.id < v; });
    if (it == bookings_->end() || it->id != booking_id) return std::nullopt;
    return static_cast<std::size_t>(it - bookings_->begin());
}

std::vector<const OverlapPair*> OverlapReport::pairs_of(std::int64_t booking_id) const {
    std::vector<const OverlapPair*> out;
    if (auto pos = position(booking_id))
        for (std::uint32_t i = offsets_[*pos]; i < offsets_[*pos + 1]; ++i)
            out.push_back(&pairs[members_[i]]);
    return out;
}

bool OverlapReport::in_open_pair(std::int64_t booking_id) const {
    auto pos = position(booking_id);
    return pos && offsets_[*pos] != offsets_[*pos + 1];
}

std::string overlap_warning_text(std::size_t pairs, std::size_t dates) {
    std::string parts;
    if (pairs)
        parts =
            std::to_string(pairs) + (pairs == 1 ? " coppia sovrapposta" : " coppie sovrapposte");
    if (dates) {
        if (!parts.empty()) parts += ", ";
        parts +=
            std::to_string(dates) + (dates == 1 ? " data da correggere" : " date da correggere");
    }
    return parts.empty() ? std::string() : "\xE2\x9A\xA0 " + parts;
}

std::string overlap_warning_text(const OverlapReport& r) {
    return overlap_warning_text(r.unchecked, r.dates.size());
}

std::string overlap_tooltip(const OverlapReport& r, std::int64_t booking_id) {
    std::string out;
    for (const OverlapPair* p : r.pairs_of(booking_id)) {
        const BookingRec& other = p->first->id == booking_id ? *p->second : *p->first;
        if (!out.empty()) out += "\n";
        out += std::string(overlap_kind_label(p->kind)) + " con la prenotazione " +
               std::to_string(other.id) + " (" +
               (other.guest.empty() ? "senza nome" : other.guest) + ", " + other.checkin +
               " \xE2\x86\x92 " + other.checkout + ", " + std::to_string(p->nights) +
               (p->nights == 1 ? " notte" : " notti") + " in comune)";
    }
    return out;
}

const std::array<TableColumn, OVERLAP_COLUMNS>& overlap_columns() {
    static const std::array<TableColumn, OVERLAP_COLUMNS> cols{{
        {"Immobile", 250, false},
        {"Tipo", 130, false},
        {"Notti", 60, true},
        {"Dal", 85, false},
        {"Prima", 230, false},
        {"Seconda", 230, false},
    }};
    return cols;
}

const std::array<const char*, OVERLAP_FIELDS>& overlap_booking_fields() {
    static const std::array<const char*, OVERLAP_FIELDS> f{
        {"ID", "Ospite", "Piattaforma", "Fonte", "Check-in", "Check-out", "Lordo"}};
    return f;
}

namespace {

std::string source_text(const BookingRec& b) {
    if (trim(b.external_id).empty()) return "Manuale";
    return b.external_source.empty() ? "Sincronizzata" : b.external_source;
}

std::string booking_short(const BookingRec& b) {
    return std::to_string(b.id) + " \xC2\xB7 " + (b.guest.empty() ? "senza nome" : b.guest);
}

}  // namespace

std::array<std::string, OVERLAP_FIELDS> overlap_booking_texts(const BookingRec& b) {
    return {std::to_string(b.id), b.guest, b.platform, source_text(b), b.checkin, b.checkout,
            euro(b.figures.gross)};
}

std::array<std::string, OVERLAP_COLUMNS> overlap_row_texts(const OverlapPair& p) {
    return {p.first->imm ? *p.first->imm : "", overlap_kind_label(p.kind),
            std::to_string(p.nights),          iso_date(p.first_night),
            booking_short(*p.first),           booking_short(*p.second)};
}

const std::array<TableColumn, DATE_PROBLEM_COLUMNS>& date_problem_columns() {
    static const std::array<TableColumn, DATE_PROBLEM_COLUMNS> cols{{
        {"Tipo", 100, false},
        {"ID", 60, true},
        {"Immobile", 260, false},
        {"Testo salvato", 140, false},
        {"Problema", 330, false},
    }};
    return cols;
}

std::array<std::string, DATE_PROBLEM_COLUMNS> date_problem_texts(const DateProblem& d) {
    std::string problem;
    switch (d.fault) {
        case DateProblem::Fault::checkin_unreadable:
            problem = "Check-in non leggibile: conta in ogni periodo";
            break;
        case DateProblem::Fault::checkout_unreadable:
            problem = "Check-out non leggibile: nessuna notte";
            break;
        case DateProblem::Fault::checkout_not_after:
            problem = "Check-out non successivo al check-in: nessuna notte";
            break;
        case DateProblem::Fault::date_unreadable:
            problem = "Data non leggibile: conta in ogni periodo";
            break;
    }
    return {d.record == DateProblem::Record::booking ? "Prenotazione" : "Spesa",
            std::to_string(d.id), d.imm ? *d.imm : "", shown_text(d.text), problem};
}

const BookingRec* deletion_proposal(const OverlapPair& p) {
    const bool first_manual = trim(p.first->external_id).empty();
    const bool second_manual = trim(p.second->external_id).empty();
    if (first_manual && !second_manual) return p.first;
    return p.second;
}

void mark_not_duplicate(Store& s, std::int64_t first_id, std::int64_t second_id) {
    if (first_id > second_id) std::swap(first_id, second_id);
    if (first_id == second_id) throw std::invalid_argument("coppia non valida");
    s.transaction([&] {
        auto a =
            s.one("SELECT property_id, checkin, checkout FROM bookings WHERE id = ?", {first_id});
        auto b =
            s.one("SELECT property_id, checkin, checkout FROM bookings WHERE id = ?", {second_id});
        if (!a || !b) throw std::runtime_error("La prenotazione non esiste più.");
        s.run(
            "INSERT OR REPLACE INTO checked_overlaps (first_id, second_id, first_property_id,"
            " first_checkin, first_checkout, second_property_id, second_checkin,"
            " second_checkout, checked_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {first_id, second_id, a->get("property_id"), a->get("checkin").text(),
             a->get("checkout").text(), b->get("property_id"), b->get("checkin").text(),
             b->get("checkout").text(), now_iso()});
        // Marks of deleted bookings can never apply again.
        s.run(
            "DELETE FROM checked_overlaps WHERE first_id NOT IN (SELECT id FROM bookings)"
            " OR second_id NOT IN (SELECT id FROM bookings)");
    });
}

namespace {

void sort_keys(OverlapKeys& keys) {
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
}

// Each unchecked pair as (lower id, higher id).
void visit_open_keys(std::vector<Stay>& stays, const std::vector<Snapshot::CheckedPair>& rows,
                     const std::function<void(const std::pair<std::int64_t, std::int64_t>&)>& f) {
    const CheckedMap checked = checked_map(rows);
    sweep_overlaps(stays, [&](const StayOverlap& o) {
        if (!still_checked(checked, stays[o.a], stays[o.b]))
            f(std::minmax(stays[o.a].id, stays[o.b].id));
        return true;
    });
}

void read_checked(Store& s, std::vector<Snapshot::CheckedPair>& checked) {
    s.each(
        "SELECT first_id, second_id, first_property_id, first_checkin, first_checkout,"
        " second_property_id, second_checkin, second_checkout FROM checked_overlaps",
        {}, [&](const Cursor& c) {
            Snapshot::CheckedPair& p = checked.emplace_back();
            p.first_id = c.integer(0);
            p.second_id = c.integer(1);
            if (!c.is_null(2)) p.first_property_id = c.integer(2);
            p.first_checkin = c.text(3);
            p.first_checkout = c.text(4);
            if (!c.is_null(5)) p.second_property_id = c.integer(5);
            p.second_checkin = c.text(6);
            p.second_checkout = c.text(7);
        });
}

// What the sweep needs of the store, in one read transaction.
void read_stays(Store& s, std::optional<std::int64_t> property, std::vector<Stay>& stays,
                std::vector<Snapshot::CheckedPair>& checked) {
    s.read_transaction([&] {
        s.each(std::string("SELECT b.id, b.property_id, b.checkin, b.checkout, b.external_status"
                           " FROM bookings b WHERE b.property_id IN (SELECT id FROM properties)") +
                   (property ? " AND b.property_id = ?" : ""),
               property ? Params{*property} : Params{}, [&](const Cursor& c) {
                   if (c.is_null(1) || is_cancelled_status(c.text(4))) return;
                   auto ci = parse_date(c.text(2));
                   auto co = parse_date(c.text(3));
                   if (!ci || !co || *co <= *ci) return;
                   stays.push_back({c.integer(0), c.integer(1), *ci, *co, 0});
               });
        read_checked(s, checked);
    });
}

}  // namespace

OverlapKeys overlap_keys(Store& s, std::optional<std::int64_t> property) {
    std::vector<Stay> stays;
    std::vector<Snapshot::CheckedPair> checked;
    read_stays(s, property, stays, checked);
    OverlapKeys keys;
    visit_open_keys(stays, checked, [&](const auto& k) { keys.push_back(k); });
    sort_keys(keys);
    return keys;
}

std::size_t count_new_overlaps(const OverlapKeys& before, Store& after,
                               std::optional<std::int64_t> property) {
    std::vector<Stay> stays;
    std::vector<Snapshot::CheckedPair> checked;
    read_stays(after, property, stays, checked);
    // Counted as they are met: a run may make far more pairs than the store
    // held before it.
    std::size_t n = 0;
    visit_open_keys(stays, checked, [&](const auto& k) {
        if (!std::binary_search(before.begin(), before.end(), k)) ++n;
    });
    return n;
}

OverlapKeys overlap_keys(const Snapshot& snap) {
    OverlapKeys keys;
    visit_overlaps(snap, std::nullopt, [&](const OverlapPair& p) {
        if (!p.checked) keys.push_back(std::minmax(p.first->id, p.second->id));
        return true;
    });
    sort_keys(keys);
    return keys;
}

std::size_t count_new_overlaps(const OverlapKeys& before, const OverlapKeys& after) {
    std::size_t n = 0;
    for (const auto& k : after)
        if (!std::binary_search(before.begin(), before.end(), k)) ++n;
    return n;
}

StayBefore stay_before(const Value& property_id, std::string_view checkin,
                       std::string_view checkout, std::string_view status) {
    StayBefore b;
    if (!property_id.is_null()) b.property_id = whole(property_id);
    b.checkin = parse_date(checkin);
    b.checkout = parse_date(checkout);
    b.cancelled = is_cancelled_status(status);
    return b;
}

void RunOverlaps::wrote_into(std::optional<std::int64_t> property) {
    if (!property) return;
    auto it = std::lower_bound(apartments_.begin(), apartments_.end(), *property);
    if (it == apartments_.end() || *it != *property) apartments_.insert(it, *property);
}

bool RunOverlaps::was_inserted(std::int64_t id) const {
    auto it = inserted_.upper_bound(id);
    if (it == inserted_.begin()) return false;
    --it;
    return id <= it->second;
}

void RunOverlaps::inserted(std::int64_t id, std::int64_t property) {
    wrote_into(property);
    // As the first write of the run found it: a booking changed first keeps
    // the stay it had.
    if (was_inserted(id) || changed_.count(id)) return;
    auto next = inserted_.upper_bound(id);
    if (next != inserted_.begin() && std::prev(next)->second + 1 == id) {
        auto run = std::prev(next);
        run->second = id;
        if (next != inserted_.end() && next->first == id + 1) {
            run->second = next->second;
            inserted_.erase(next);
        }
        return;
    }
    if (next != inserted_.end() && next->first == id + 1) {
        const std::int64_t last = next->second;
        inserted_.erase(next);
        inserted_.emplace(id, last);
        return;
    }
    inserted_.emplace(id, id);
}

void RunOverlaps::changed(std::int64_t id, std::optional<std::int64_t> property,
                          const StayBefore& was) {
    if (!was_inserted(id)) changed_.try_emplace(id, was);
    wrote_into(property);
}

std::size_t RunOverlaps::count_new(Store& s) const {
    if (apartments_.empty()) return 0;
    // Small, so that a run of millions of bookings reads them in little room.
    struct Span {
        std::int64_t id;
        std::int64_t property_id;
        std::int32_t checkin, checkout;  // day serials
    };
    std::vector<Span> spans;
    std::vector<Snapshot::CheckedPair> checked;
    std::unordered_set<std::int64_t> existing;  // apartments of the store
    s.read_transaction([&] {
        s.each("SELECT id FROM properties", {},
               [&](const Cursor& c) { existing.insert(c.integer(0)); });
        s.each(
            "SELECT id, property_id, checkin, checkout, external_status FROM bookings"
            " WHERE property_id IN (SELECT id FROM properties)",
            {}, [&](const Cursor& c) {
                if (c.is_null(1) ||
                    !std::binary_search(apartments_.begin(), apartments_.end(), c.integer(1)) ||
                    is_cancelled_status(c.text(4)))
                    return;
                auto ci = parse_date(c.text(2));
                auto co = parse_date(c.text(3));
                if (!ci || !co || *co <= *ci) return;
                spans.push_back({c.integer(0), c.integer(1),
                                 static_cast<std::int32_t>(ci->serial()),
                                 static_cast<std::int32_t>(co->serial())});
            });
        read_checked(s, checked);
    });
    const CheckedMap marks = checked_map(checked);
    std::unordered_set<std::int64_t> marked;
    for (const auto& c : checked) {
        marked.insert(c.first_id);
        marked.insert(c.second_id);
    }
    auto stay = [](const Span& sp) {
        return Stay{sp.id, sp.property_id, date_of_serial(sp.checkin), date_of_serial(sp.checkout),
                    0};
    };
    // A booking's stay before the run: as it is now unless the run wrote it.
    auto before = [&](const Stay& now) -> std::optional<Stay> {
        if (was_inserted(now.id)) return std::nullopt;
        auto it = changed_.find(now.id);
        if (it == changed_.end()) return now;
        const StayBefore& b = it->second;
        if (b.cancelled || !b.property_id || !existing.count(*b.property_id) || !b.checkin ||
            !b.checkout || *b.checkout <= *b.checkin)
            return std::nullopt;
        return Stay{now.id, *b.property_id, *b.checkin, *b.checkout, 0};
    };
    // Whether two stays sharing a night are a pair the run made.
    auto is_new = [&](const Span& p, const Span& q) {
        const Stay x = stay(p.id < q.id ? p : q), y = stay(p.id < q.id ? q : p);
        if (still_checked(marks, x, y)) return false;
        if (!wrote(x.id) && !wrote(y.id)) return false;  // as it was
        const std::optional<Stay> bx = before(x), by = before(y);
        const bool was_pair =
            bx && by && bx->property_id == by->property_id &&
            std::max(bx->checkin, by->checkin) < std::min(bx->checkout, by->checkout) &&
            !still_checked(marks, *bx, *by);
        return !was_pair;
    };
    // Each pair is judged only where it can be judged without looking: a
    // stay the run inserted, without marks, is new beside every other; a
    // stay the run did not write, without marks, is new beside the inserted
    // ones only. The rest (changed or marked) are looked at pair by pair.
    enum class Kind : std::uint8_t { plain, inserted, special };
    auto kind_of = [&](const Span& sp) {
        if (marked.count(sp.id) || changed_.count(sp.id)) return Kind::special;
        return was_inserted(sp.id) ? Kind::inserted : Kind::plain;
    };
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
        return std::tie(a.property_id, a.checkin, a.id) < std::tie(b.property_id, b.checkin, b.id);
    });
    std::size_t n = 0;
    // The stays still running, by check-out (soonest first), with their kind.
    struct Running {
        std::int32_t checkout;
        std::uint32_t index;
        Kind kind;
        bool operator>(const Running& o) const { return checkout > o.checkout; }
    };
    std::vector<Running> running;
    std::vector<std::uint32_t> specials;  // the running stays looked at pair by pair
    std::size_t running_inserted = 0;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const Span& sp = spans[i];
        if (i == 0 || spans[i - 1].property_id != sp.property_id) {
            running.clear();
            specials.clear();
            running_inserted = 0;
        }
        // A check-out on the day of this check-in frees the night.
        while (!running.empty() && running.front().checkout <= sp.checkin) {
            if (running.front().kind == Kind::inserted) --running_inserted;
            std::pop_heap(running.begin(), running.end(), std::greater<>());
            running.pop_back();
        }
        std::erase_if(specials, [&](std::uint32_t k) { return spans[k].checkout <= sp.checkin; });
        const Kind kind = kind_of(sp);
        if (kind == Kind::inserted) {
            n += running.size();
        } else if (kind == Kind::plain) {
            n += running_inserted;
            for (std::uint32_t k : specials) n += is_new(spans[k], sp) ? 1 : 0;
        } else {
            for (const Running& r : running) n += is_new(spans[r.index], sp) ? 1 : 0;
        }
        running.push_back({sp.checkout, static_cast<std::uint32_t>(i), kind});
        std::push_heap(running.begin(), running.end(), std::greater<>());
        if (kind == Kind::inserted) ++running_inserted;
        if (kind == Kind::special) specials.push_back(static_cast<std::uint32_t>(i));
    }
    return n;
}

std::string new_overlaps_line(std::size_t n) {
    if (n == 0) return {};
    return "Sovrapposizioni nuove: " + std::to_string(n);
}

}  // namespace rr
