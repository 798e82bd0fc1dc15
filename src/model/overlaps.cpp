#include "model/overlaps.h"

#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>
#include <tuple>

#include "base/numbers.h"
#include "base/text.h"
#include "store/store.h"

namespace rr {

const char* overlap_kind_code(OverlapKind k) {
    return k == OverlapKind::duplicate ? "duplicate" : "overlap";
}

const char* overlap_kind_label(OverlapKind k) {
    return k == OverlapKind::duplicate ? "Possibile doppione" : "Sovrapposizione";
}

namespace {

// Puts stays in the order (apartment, check-in, id), each apartment's stays
// together. The usual case packs each stay's sort key into one number: an
// apartment number of 16 bits, the check-in day of 24 and the position by
// id of 24, which sorts several times faster than comparing records.
void sort_stays(std::vector<Stay>& stays) {
    auto by_id = [](const Stay& x, const Stay& y) { return x.id < y.id; };
    if (!std::is_sorted(stays.begin(), stays.end(), by_id))
        std::sort(stays.begin(), stays.end(), by_id);
    // Apartment numbers in the order of their ids: the ids themselves when
    // they are small, as they are in practice.
    constexpr std::int64_t SMALL = 1 << 16;
    bool small = true;
    std::int64_t first_day = 0, last_day = 0, top = 0;
    for (std::size_t i = 0; i < stays.size(); ++i) {
        small = small && stays[i].property_id >= 0 && stays[i].property_id < SMALL;
        top = std::max(top, stays[i].property_id);
        const std::int64_t d = stays[i].checkin.serial();
        if (i == 0 || d < first_day) first_day = d;
        if (i == 0 || d > last_day) last_day = d;
    }
    auto bits = [](std::uint64_t v) {
        int n = 0;
        while (v >> n) ++n;
        return n;
    };
    const int day_bits = bits(static_cast<std::uint64_t>(last_day - first_day));
    const int key_bits = day_bits + bits(static_cast<std::uint64_t>(top));
    if (small && key_bits <= 32 && stays.size() < (std::size_t{1} << 32)) {
        // Already in id order: a stable radix sort by (apartment, check-in)
        // of 11 bits a pass keeps equal keys in id order.
        std::vector<std::uint32_t> key(stays.size()), idx(stays.size()), tmp(stays.size());
        for (std::size_t i = 0; i < stays.size(); ++i) {
            key[i] = static_cast<std::uint32_t>(
                static_cast<std::uint64_t>(stays[i].property_id) << day_bits |
                static_cast<std::uint64_t>(stays[i].checkin.serial() - first_day));
            idx[i] = static_cast<std::uint32_t>(i);
        }
        constexpr int STEP = 11;
        for (int shift = 0; shift < key_bits; shift += STEP) {
            std::vector<std::uint32_t> count((1u << STEP) + 1, 0);
            for (std::uint32_t i : idx) ++count[((key[i] >> shift) & ((1u << STEP) - 1)) + 1];
            for (std::size_t c = 1; c < count.size(); ++c) count[c] += count[c - 1];
            for (std::uint32_t i : idx) tmp[count[(key[i] >> shift) & ((1u << STEP) - 1)]++] = i;
            idx.swap(tmp);
        }
        std::vector<Stay> sorted;
        sorted.reserve(stays.size());
        for (std::uint32_t i : idx) sorted.push_back(stays[i]);
        stays = std::move(sorted);
        return;
    }
    std::stable_sort(stays.begin(), stays.end(), [](const Stay& x, const Stay& y) {
        if (x.property_id != y.property_id) return x.property_id < y.property_id;
        return x.checkin < y.checkin;
    });
}

}  // namespace

std::size_t sweep_overlaps(std::vector<Stay>& stays,
                           const std::function<bool(const StayOverlap&)>& visit) {
    sort_stays(stays);
    // Day numbers once per stay: the sweep compares them over and over.
    std::vector<std::pair<std::int64_t, std::int64_t>> days;
    days.reserve(stays.size());
    for (const Stay& st : stays) days.emplace_back(st.checkin.serial(), st.checkout.serial());
    std::size_t total = 0;
    bool visiting = static_cast<bool>(visit);
    // The stays of the current apartment whose check-out is still ahead.
    std::vector<std::size_t> running;
    for (std::size_t i = 0; i < stays.size(); ++i) {
        const Stay& s = stays[i];
        const auto [in, end] = days[i];
        if (i == 0 || stays[i - 1].property_id != s.property_id) running.clear();
        // A check-out on the day of this check-in frees the night.
        std::erase_if(running, [&](std::size_t r) { return days[r].second <= in; });
        total += running.size();
        for (std::size_t k = 0; visiting && k < running.size(); ++k) {
            const std::size_t r = running[k];
            const Stay& o = stays[r];
            // o started on or before s: the shared nights start at s's check-in.
            StayOverlap p;
            p.a = o.id < s.id ? r : i;
            p.b = o.id < s.id ? i : r;
            p.first_night = s.checkin;
            p.nights = static_cast<int>(std::min(days[r].second, end) - in);
            p.kind = days[r].first == in && days[r].second == end ? OverlapKind::duplicate
                                                                  : OverlapKind::overlap;
            visiting = visit(p);
        }
        running.push_back(i);
    }
    return total;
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

std::optional<Stay> stay_of(const BookingRec& b, bool property_exists) {
    if (b.cancelled || !property_exists || !b.property_id || !b.checkin_date || !b.checkout_date ||
        *b.checkout_date <= *b.checkin_date)
        return std::nullopt;
    return Stay{b.id, *b.property_id, *b.checkin_date, *b.checkout_date, 0};
}

std::string shown_text(const std::string& t) { return t.empty() ? "(vuoto)" : t; }

}  // namespace

std::optional<Stay> counted_stay(const BookingRec& b) { return stay_of(b, b.imm != nullptr); }

namespace {

// Apartments in the store's order of names, equal names by id.
std::unordered_map<std::int64_t, std::int64_t> property_ranks(const Snapshot& snap) {
    std::unordered_map<std::int64_t, std::int64_t> rank;
    std::vector<std::pair<std::size_t, std::int64_t>> order;  // (name group, id)
    std::size_t group = 0;
    for (std::size_t i = 0; i < snap.properties.size(); ++i) {
        if (i > 0 &&
            snap.properties[i].get("name").text() != snap.properties[i - 1].get("name").text())
            ++group;
        order.emplace_back(group, whole(snap.properties[i].get("id")));
    }
    std::sort(order.begin(), order.end());
    for (std::size_t i = 0; i < order.size(); ++i)
        rank.emplace(order[i].second, static_cast<std::int64_t>(i));
    return rank;
}

// Marks that hold: both bookings still take part, still share a night, and
// keep the apartment and dates they had when marked.
std::size_t holding_marks(const Snapshot& snap, const CheckedMap& checked,
                          std::optional<std::int64_t> property) {
    auto find = [&](std::int64_t id) -> const BookingRec* {
        auto it = std::lower_bound(snap.bookings.begin(), snap.bookings.end(), id,
                                   [](const BookingRec& b, std::int64_t v) { return b.id < v; });
        return it != snap.bookings.end() && it->id == id ? &*it : nullptr;
    };
    std::size_t n = 0;
    for (const auto& [key, row] : checked) {
        const BookingRec* a = find(key.first);
        const BookingRec* b = find(key.second);
        if (!a || !b) continue;
        auto sa = stay_of(*a, a->imm != nullptr);
        auto sb = stay_of(*b, b->imm != nullptr);
        if (!sa || !sb || sa->property_id != sb->property_id) continue;
        if (property && sa->property_id != *property) continue;
        if (std::max(sa->checkin, sb->checkin) >= std::min(sa->checkout, sb->checkout)) continue;
        if (still_checked(checked, *sa, *sb)) ++n;
    }
    return n;
}

}  // namespace

namespace {

// Each apartment's rank in the order of names stands for it in the sweep,
// so the pairs come out by apartment and first night already.
class StayCollector {
  public:
    explicit StayCollector(const Snapshot& snap) : snap_(snap), ranks_(property_ranks(snap)) {
        // A table by id when the ids are small, as they are in practice.
        std::int64_t top = 0;
        for (const auto& [id, r] : ranks_) top = std::max(top, id);
        if (top < (1 << 20)) {
            by_id_.assign(static_cast<std::size_t>(top) + 1, -1);
            for (const auto& [id, r] : ranks_)
                if (id >= 0) by_id_[static_cast<std::size_t>(id)] = r;
        }
        stays.reserve(snap.bookings.size());
    }
    void add(std::size_t i) {
        const BookingRec& b = snap_.bookings[i];
        if (auto st = stay_of(b, b.imm != nullptr)) {
            st->pos = static_cast<std::uint32_t>(i);
            const std::int64_t pid = st->property_id;
            st->property_id = pid >= 0 && static_cast<std::size_t>(pid) < by_id_.size()
                                  ? by_id_[static_cast<std::size_t>(pid)]
                                  : ranks_.at(pid);
            stays.push_back(*st);
        }
    }
    std::vector<Stay> stays;

  private:
    const Snapshot& snap_;
    std::unordered_map<std::int64_t, std::int64_t> ranks_;
    std::vector<std::int64_t> by_id_;
};

std::size_t visit_stays(const Snapshot& snap, std::vector<Stay>& stays,
                        std::optional<std::int64_t> property,
                        const std::function<bool(const OverlapPair&)>& visit) {
    const CheckedMap checked = checked_map(snap.checked_pairs);
    // Pairs of one apartment and first night, put in order of ids.
    std::vector<OverlapPair> night;
    std::int64_t night_rank = -1;
    bool going = true;
    auto flush = [&] {
        std::sort(night.begin(), night.end(), [](const OverlapPair& x, const OverlapPair& y) {
            return std::make_pair(x.first->id, x.second->id) <
                   std::make_pair(y.first->id, y.second->id);
        });
        for (const OverlapPair& p : night)
            if (going) going = visit(p);
        night.clear();
        return going;
    };
    const std::size_t total = sweep_overlaps(stays, [&](const StayOverlap& o) {
        const std::int64_t r = stays[o.a].property_id;
        if (!night.empty() && (r != night_rank || o.first_night != night.front().first_night) &&
            !flush())
            return false;
        night_rank = r;
        OverlapPair p;
        p.first = &snap.bookings[stays[o.a].pos];
        p.second = &snap.bookings[stays[o.b].pos];
        p.kind = o.kind;
        p.first_night = o.first_night;
        p.nights = o.nights;
        p.checked = !checked.empty() && still_checked(checked, *p.first, *p.second);
        night.push_back(p);
        return true;
    });
    if (going && !night.empty()) flush();
    return total - holding_marks(snap, checked, property);
}

}  // namespace

std::size_t visit_overlaps(const Snapshot& snap, std::optional<std::int64_t> property,
                           const std::function<bool(const OverlapPair&)>& visit) {
    StayCollector c(snap);
    for (std::size_t i = 0; i < snap.bookings.size(); ++i)
        if (!property || snap.bookings[i].property_id == property) c.add(i);
    return visit_stays(snap, c.stays, property, visit);
}

OverlapReport find_overlaps(const Snapshot& snap) {
    OverlapReport r;
    // One pass for the stays and the bookings' dates to correct.
    StayCollector c(snap);
    for (std::size_t i = 0; i < snap.bookings.size(); ++i) {
        const BookingRec& b = snap.bookings[i];
        if (b.cancelled) continue;
        c.add(i);
        // Dates the figures cannot place.
        auto problem = [&](DateProblem::Fault f, const std::string& text) {
            r.dates.push_back({DateProblem::Record::booking, f, b.id, b.imm, text});
        };
        if (!b.checkin_date) problem(DateProblem::Fault::checkin_unreadable, b.checkin);
        if (!b.checkout_date)
            problem(DateProblem::Fault::checkout_unreadable, b.checkout);
        else if (b.checkin_date && *b.checkout_date <= *b.checkin_date)
            problem(DateProblem::Fault::checkout_not_after, b.checkout);
    }
    for (const ExpenseRec& e : snap.expenses)
        if (!e.when)
            r.dates.push_back({DateProblem::Record::expense, DateProblem::Fault::date_unreadable,
                               e.id, e.imm, e.date});

    r.unchecked = visit_stays(snap, c.stays, std::nullopt, [&](const OverlapPair& p) {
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
        parts = std::to_string(pairs) +
                (pairs == 1 ? " prenotazione sovrapposta" : " prenotazioni sovrapposte");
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

std::string new_overlaps_line(std::size_t n) {
    if (n == 0) return {};
    return "Sovrapposizioni nuove: " + std::to_string(n);
}

}  // namespace rr
