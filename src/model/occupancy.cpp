#include "model/occupancy.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <utility>

#include "base/numbers.h"
#include "model/occupancy_load.h"
#include "model/overlaps.h"

namespace rr {

std::optional<double> OccupancyFigures::occupancy() const {
    if (nights_available == 0) return std::nullopt;
    return static_cast<double>(nights_sold) / static_cast<double>(nights_available);
}

std::optional<double> OccupancyFigures::adr() const {
    if (nights_sold == 0) return std::nullopt;
    return room_revenue / static_cast<double>(nights_sold);
}

std::optional<double> OccupancyFigures::revpar() const {
    if (nights_available == 0) return std::nullopt;
    return room_revenue / static_cast<double>(nights_available);
}

const PropertyOccupancy* OccupancyReport::of(std::int64_t property_id) const {
    for (const PropertyOccupancy& p : properties)
        if (p.property_id == property_id) return &p;
    return nullptr;
}

namespace {

// The days of a period as disjoint ranges of day numbers [first, end), in
// order, and how many of them lie before a day: the period's days numbered
// from 0, so that a stay's nights in the period are one run of numbers.
class PeriodDays {
  public:
    void add(const Date& first, const Date& last) {
        const std::int64_t a = first.serial(), b = last.serial() + 1;
        ranges_.emplace_back(a, b);
        before_.push_back(total_);
        total_ += b - a;
    }
    std::int64_t total() const { return total_; }
    // Days of the period before day number d.
    std::int64_t before(std::int64_t d) const {
        auto it = std::upper_bound(ranges_.begin(), ranges_.end(), d,
                                   [](std::int64_t v, const auto& r) { return v < r.first; });
        if (it == ranges_.begin()) return 0;
        const auto i = static_cast<std::size_t>(it - ranges_.begin()) - 1;
        return before_[i] + std::min(d, ranges_[i].second) - ranges_[i].first;
    }

  private:
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges_;
    std::vector<std::int64_t> before_;
    std::int64_t total_ = 0;
};

struct CountedStay {
    std::uint32_t apartment;  // position in the report's properties
    std::int64_t in;          // day numbers: first night, day of check-out
    std::int64_t out;
    double base;
};

// Apartment ids to their positions: a table by id when the ids are small,
// as they are in practice, else a map.
class ApartmentSlots {
  public:
    bool add(std::int64_t id, std::uint32_t pos) {
        if (id >= 0 && id < SMALL) {
            if (table_.size() <= static_cast<std::size_t>(id))
                table_.resize(static_cast<std::size_t>(id) + 1, NONE);
            if (table_[static_cast<std::size_t>(id)] != NONE) return false;
            table_[static_cast<std::size_t>(id)] = pos;
            return true;
        }
        return others_.emplace(id, pos).second;
    }
    std::optional<std::uint32_t> find(std::int64_t id) const {
        if (id >= 0 && id < SMALL) {
            if (static_cast<std::size_t>(id) >= table_.size()) return std::nullopt;
            const std::uint32_t v = table_[static_cast<std::size_t>(id)];
            return v == NONE ? std::nullopt : std::optional<std::uint32_t>(v);
        }
        auto it = others_.find(id);
        return it == others_.end() ? std::nullopt : std::optional<std::uint32_t>(it->second);
    }

  private:
    static constexpr std::int64_t SMALL = 1 << 20;
    static constexpr std::uint32_t NONE = ~std::uint32_t{0};
    std::vector<std::uint32_t> table_;
    std::unordered_map<std::int64_t, std::uint32_t> others_;
};

// Sets the bits [lo, hi), a word at a time.
void mark(std::vector<std::uint64_t>& bits, std::int64_t lo, std::int64_t hi) {
    const auto a = static_cast<std::size_t>(lo >> 6);
    const auto b = static_cast<std::size_t>((hi - 1) >> 6);
    const std::uint64_t first = ~std::uint64_t{0} << (lo & 63);
    const std::uint64_t last = ~std::uint64_t{0} >> (63 - ((hi - 1) & 63));
    if (a == b) {
        bits[a] |= first & last;
        return;
    }
    bits[a] |= first;
    for (std::size_t i = a + 1; i < b; ++i) bits[i] = ~std::uint64_t{0};
    bits[b] |= last;
}

bool usable_year(int y) { return y >= 1 && y <= 9999; }

// The years y0..y1, of the month when one is chosen. A year or month that no
// date can have gives no days.
PeriodDays period_days(int y0, int y1, std::optional<int> month) {
    PeriodDays d;
    if (!usable_year(y0) || !usable_year(y1) || (month && (*month < 1 || *month > 12))) return d;
    if (!month) {
        d.add(Date{y0, 1, 1}, Date{y1, 12, 31});
        return d;
    }
    for (int y = y0; y <= y1; ++y)
        d.add(Date{y, *month, 1}, Date{y, *month, days_in_month(y, *month)});
    return d;
}

// each(visit) gives visit(property_id, checkin, checkout, base) for every
// counted stay, in ascending booking id.
template <typename EachStay>
OccupancyReport occupancy_of(const Snapshot& snap, const ResolvedPeriod& p, std::size_t room,
                             EachStay each) {
    OccupancyReport r;
    // The apartments of the choice, in the order of names, then id.
    std::vector<std::pair<std::size_t, std::int64_t>> order;  // (name group, id)
    std::size_t group = 0;
    for (std::size_t i = 0; i < snap.properties.size(); ++i) {
        if (i > 0 &&
            snap.properties[i].get("name").text() != snap.properties[i - 1].get("name").text())
            ++group;
        const std::int64_t id = whole(snap.properties[i].get("id"));
        if (!p.property || *p.property == id) order.emplace_back(group, id);
    }
    std::sort(order.begin(), order.end());
    ApartmentSlots slots;
    for (const auto& [g, id] : order) {
        if (!slots.add(id, static_cast<std::uint32_t>(r.properties.size()))) continue;
        r.properties.push_back({id, snap.property_name(id), {}});
    }
    r.apartments = static_cast<std::int64_t>(r.properties.size());

    std::vector<CountedStay> stays;
    stays.reserve(room);
    each([&](std::int64_t property_id, std::int64_t in, std::int64_t out, double base) {
        const std::optional<std::uint32_t> a = slots.find(property_id);
        if (a) stays.push_back({*a, in, out, base});
    });

    PeriodDays days;
    if (p.year) {
        days = period_days(*p.year, *p.year, p.month);
    } else if (!stays.empty()) {
        std::int64_t first = stays.front().in, last = stays.front().out - 1;
        for (const CountedStay& s : stays) {
            first = std::min(first, s.in);
            last = std::max(last, s.out - 1);
        }
        days = period_days(date_of_serial(first).year, date_of_serial(last).year, p.month);
    }
    r.days = days.total();
    r.total.nights_available = r.days * r.apartments;
    for (PropertyOccupancy& po : r.properties) po.figures.nights_available = r.days;
    if (r.days == 0) return r;

    // Revenue in ascending booking id, the stays' own order. Each stay's
    // nights in the period are a run of the period's day numbers, kept by
    // apartment for the nights sold.
    std::vector<std::uint32_t> per_apartment(r.properties.size() + 1, 0);
    std::size_t kept = 0;
    for (CountedStay& s : stays) {
        const std::int64_t lo = days.before(s.in), hi = days.before(s.out);
        if (hi == lo) continue;
        const double share =
            s.base * static_cast<double>(hi - lo) / static_cast<double>(s.out - s.in);
        r.total.room_revenue += share;
        r.properties[s.apartment].figures.room_revenue += share;
        ++per_apartment[s.apartment + 1];
        stays[kept++] = {s.apartment, lo, hi, 0};
    }
    stays.resize(kept);
    for (std::size_t a = 1; a < per_apartment.size(); ++a) per_apartment[a] += per_apartment[a - 1];
    std::vector<std::pair<std::int64_t, std::int64_t>> runs(kept);
    {
        std::vector<std::uint32_t> fill(per_apartment.begin(), per_apartment.end() - 1);
        for (const CountedStay& s : stays) runs[fill[s.apartment]++] = {s.in, s.out};
    }
    // Overlapping stays cover their shared nights once: the nights of an
    // apartment marked in one bit per day of the period, then counted.
    std::vector<std::uint64_t> bits(static_cast<std::size_t>((r.days + 63) / 64));
    for (std::size_t a = 0; a + 1 < per_apartment.size(); ++a) {
        if (per_apartment[a] == per_apartment[a + 1]) continue;
        std::fill(bits.begin(), bits.end(), 0);
        for (std::uint32_t i = per_apartment[a]; i < per_apartment[a + 1]; ++i)
            mark(bits, runs[i].first, runs[i].second);
        std::int64_t sold = 0;
        for (std::uint64_t w : bits) sold += std::popcount(w);
        r.properties[a].figures.nights_sold = sold;
        r.total.nights_sold += sold;
    }
    return r;
}

}  // namespace

OccupancyReport occupancy(const Snapshot& snap, const ResolvedPeriod& p) {
    return occupancy_of(snap, p, snap.bookings.size(), [&](const auto& visit) {
        for (const BookingRec& b : snap.bookings) {
            if (b.availability_only) continue;
            if (auto st = counted_stay(b))
                visit(st->property_id, st->checkin.serial(), st->checkout.serial(), b.figures.base);
        }
    });
}

OccupancyReport occupancy(const OccupancyLoad& load, const ResolvedPeriod& p) {
    return occupancy_of(load.heads, p, load.stays.size(), [&](const auto& visit) {
        for (const OccupancyStay& s : load.stays)
            visit(s.property_id, s.checkin, s.checkout, s.base);
    });
}

OccupancyReport occupancy(const OccupancyLoad& load, const PeriodFilter& f) {
    return occupancy(load, resolve(load.heads, f));
}

OccupancyReport occupancy(const Snapshot& snap, const PeriodFilter& f) {
    return occupancy(snap, resolve(snap, f));
}

std::string occupancy_text(std::optional<double> fraction) {
    if (!fraction || !std::isfinite(*fraction)) return "\xE2\x80\x94";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", *fraction * 100);
    std::string t(buf);
    std::replace(t.begin(), t.end(), '.', ',');
    if (t == "-0,0") t = "0,0";
    return t + " %";
}

std::string euro_or_dash(std::optional<double> v) { return v ? euro(*v) : "\xE2\x80\x94"; }

const char* const OCCUPANCY_NOTE =
    "Ogni soggiorno \xC3\xA8 ripartito sulle sue notti: una prenotazione a cavallo di due mesi "
    "conta in entrambi, mentre i totali la contano per intero nel mese del check-in.";

std::vector<OccupancyLine> occupancy_lines(const OccupancyFigures& f) {
    static const std::string sold_tip =
        std::string(
            "Notti del periodo occupate da almeno una prenotazione; due prenotazioni "
            "sovrapposte contano una volta le notti in comune.\n") +
        OCCUPANCY_NOTE;
    static const std::string occupancy_tip =
        std::string(
            "Notti vendute \xC3\xB7 notti disponibili (appartamenti \xC3\x97 giorni del "
            "periodo).\n") +
        OCCUPANCY_NOTE;
    static const std::string adr_tip =
        std::string(
            "Ricavo delle notti vendute \xC3\xB7 notti vendute. Il ricavo di un "
            "soggiorno \xC3\xA8 il lordo meno la tassa di soggiorno, diviso in parti "
            "uguali fra le sue notti.\n") +
        OCCUPANCY_NOTE;
    static const std::string revpar_tip =
        std::string("Ricavo delle notti vendute \xC3\xB7 notti disponibili.\n") + OCCUPANCY_NOTE;
    return {
        {"Notti vendute", std::to_string(f.nights_sold), sold_tip.c_str()},
        {"Occupazione", occupancy_text(f.occupancy()), occupancy_tip.c_str()},
        {"ADR", euro_or_dash(f.adr()), adr_tip.c_str()},
        {"RevPAR", euro_or_dash(f.revpar()), revpar_tip.c_str()},
    };
}

namespace {

nlohmann::ordered_json number_or_null(std::optional<double> v) {
    return v && std::isfinite(*v) ? nlohmann::ordered_json(*v) : nlohmann::ordered_json();
}

void put_figures(nlohmann::ordered_json& j, const OccupancyFigures& f) {
    j["nights_available"] = f.nights_available;
    j["nights_sold"] = f.nights_sold;
    j["room_revenue"] = f.room_revenue;
    j["occupancy"] = number_or_null(f.occupancy());
    j["adr"] = number_or_null(f.adr());
    j["revpar"] = number_or_null(f.revpar());
}

}  // namespace

nlohmann::ordered_json to_json(const OccupancyReport& r) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["days"] = r.days;
    j["apartments"] = r.apartments;
    put_figures(j, r.total);
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const PropertyOccupancy& po : r.properties) {
        nlohmann::ordered_json item = nlohmann::ordered_json::object();
        item["property"] = po.name ? nlohmann::ordered_json(*po.name) : nlohmann::ordered_json();
        put_figures(item, po.figures);
        list.push_back(std::move(item));
    }
    j["properties"] = std::move(list);
    return j;
}

}  // namespace rr
