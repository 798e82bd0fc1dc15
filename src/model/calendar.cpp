#include "model/calendar.h"

#include <algorithm>
#include <unordered_map>

#include "base/numbers.h"
#include "base/text.h"

namespace rr {

namespace {

bool blank(std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

}  // namespace

StayColour stay_colour(std::string_view platform, std::string_view external_source) {
    if (contains_folded(platform, "booking")) return StayColour::booking;
    if (contains_folded(platform, "airbnb")) return StayColour::airbnb;
    if (contains_folded(platform, "vrbo") || contains_folded(platform, "homeaway") ||
        contains_folded(platform, "expedia"))
        return StayColour::vrbo_expedia;
    return blank(external_source) ? StayColour::manual : StayColour::other;
}

const char* stay_colour_label(StayColour c) {
    switch (c) {
        case StayColour::booking:
            return "Booking";
        case StayColour::airbnb:
            return "Airbnb";
        case StayColour::vrbo_expedia:
            return "Vrbo / Expedia";
        case StayColour::other:
            return "Altri canali";
        case StayColour::manual:
            return "Inserita a mano";
    }
    return "";
}

std::optional<std::pair<std::int64_t, std::int64_t>> counted_nights(const BookingRec& b) {
    if (b.cancelled || !b.imm) return std::nullopt;
    auto ci = parse_date(b.checkin);
    auto co = parse_date(b.checkout);
    if (!ci || !co) return std::nullopt;
    std::int64_t a = ci->serial(), z = co->serial();
    if (z <= a) return std::nullopt;
    return std::pair{a, z};
}

CalendarIndex CalendarIndex::build(const Snapshot& snap) {
    CalendarIndex idx;
    idx.rows_.reserve(snap.properties.size());
    std::unordered_map<std::int64_t, std::size_t> by_id;
    by_id.reserve(snap.properties.size());
    // The map holds every property in the same order, under its shown name.
    const auto& shown = snap.prop_map.entries();
    for (std::size_t i = 0; i < snap.properties.size(); ++i) {
        CalendarRow r;
        r.property_id = whole(snap.properties[i].get("id"));
        r.name = i < shown.size() && shown[i].second == r.property_id
                     ? &shown[i].first
                     : snap.property_name(r.property_id);
        by_id.emplace(r.property_id, idx.rows_.size());
        idx.rows_.push_back(std::move(r));
    }
    for (std::size_t i = 0; i < snap.bookings.size(); ++i) {
        const BookingRec& b = snap.bookings[i];
        if (!b.property_id) continue;
        auto it = by_id.find(*b.property_id);
        if (it == by_id.end()) continue;
        auto nights = counted_nights(b);
        if (!nights) continue;
        CalendarRow& r = idx.rows_[it->second];
        r.stays.push_back(CalendarStay{nights->first, nights->second, static_cast<std::uint32_t>(i),
                                       stay_colour(b.platform, b.external_source)});
        r.longest = std::max(r.longest, nights->second - nights->first);
    }
    // Equal check-ins in id order, as the bookings come.
    for (CalendarRow& r : idx.rows_)
        std::sort(r.stays.begin(), r.stays.end(), [](const CalendarStay& a, const CalendarStay& b) {
            return a.checkin != b.checkin ? a.checkin < b.checkin : a.pos < b.pos;
        });
    return idx;
}

int CalendarIndex::row_of(std::int64_t property_id) const {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].property_id == property_id) return static_cast<int>(i);
    return -1;
}

std::pair<int, int> step_month(int year, int month, int delta) {
    int m = year * 12 + (month - 1) + delta;
    return {m / 12, m % 12 + 1};
}

CalendarRange calendar_months(int year, int month, int count) {
    CalendarRange r;
    r.first = Date{year, month, 1}.serial();
    for (int i = 0; i < count; ++i) {
        auto [y, m] = step_month(year, month, i);
        r.days += days_in_month(y, m);
    }
    return r;
}

std::string calendar_title(int year, int month, int count) {
    std::string t = std::string(month_name(month)) + " " + std::to_string(year);
    if (count > 1) {
        auto [y, m] = step_month(year, month, count - 1);
        t += " \u2013 " + std::string(month_name(m)) + " " + std::to_string(y);
    }
    return t;
}

int weekday(std::int64_t serial) {
    // 1970-01-01 was a Thursday.
    std::int64_t w = (serial + 3) % 7;
    return static_cast<int>(w < 0 ? w + 7 : w);
}

const char* weekday_letter(std::int64_t serial) {
    static const char* const letters[7] = {"L", "M", "M", "G", "V", "S", "D"};
    return letters[weekday(serial)];
}

namespace {

// The stays of a row that may reach into the range: the first whose
// check-in is late enough for its longest stay to still reach the range.
std::vector<CalendarStay>::const_iterator first_reaching(const CalendarRow& r,
                                                         const CalendarRange& range) {
    const std::int64_t from = range.first - r.longest;
    return std::lower_bound(r.stays.begin(), r.stays.end(), from,
                            [](const CalendarStay& s, std::int64_t v) { return s.checkin < v; });
}

}  // namespace

std::vector<CalendarBar> calendar_bars(const CalendarIndex& index, const Snapshot& snap,
                                       const std::vector<int>& rows, const CalendarRange& range,
                                       const OverlapTest& overlap) {
    std::vector<CalendarBar> out;
    const std::int64_t span = 2 * static_cast<std::int64_t>(range.days);
    std::vector<std::int64_t> lane_end;  // the last check-out of each lane
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const int ri = rows[k];
        if (ri < 0 || ri >= static_cast<int>(index.rows().size())) continue;
        const CalendarRow& r = index.rows()[static_cast<std::size_t>(ri)];
        std::size_t group_start = out.size();
        lane_end.clear();
        auto close_group = [&] {
            for (std::size_t i = group_start; i < out.size(); ++i)
                out[i].lanes = static_cast<int>(std::max<std::size_t>(lane_end.size(), 1));
            group_start = out.size();
        };
        for (auto it = first_reaching(r, range); it != r.stays.end(); ++it) {
            if (it->checkin >= range.end()) break;
            // A stay that leaves on the first day still shows its last half-day.
            if (it->checkout < range.first) continue;
            // A stay that arrives once every earlier one has left starts a
            // new group of lanes; in a group each stay takes the first lane
            // free by its check-in (a departure that day frees it).
            if (!lane_end.empty() &&
                *std::max_element(lane_end.begin(), lane_end.end()) <= it->checkin) {
                close_group();
                lane_end.clear();
            }
            std::size_t lane = 0;
            while (lane < lane_end.size() && lane_end[lane] > it->checkin) ++lane;
            if (lane == lane_end.size()) lane_end.push_back(0);
            lane_end[lane] = it->checkout;
            const std::int64_t x0 = 2 * (it->checkin - range.first) + 1;
            const std::int64_t x1 = 2 * (it->checkout - range.first) + 1;
            CalendarBar b;
            b.row = static_cast<int>(k);
            b.pos = it->pos;
            b.cut_left = x0 < 0;
            b.cut_right = x1 > span;
            b.x0 = static_cast<int>(std::max<std::int64_t>(x0, 0));
            b.x1 = static_cast<int>(std::min(x1, span));
            b.colour = it->colour;
            b.overlap = overlap && overlap(snap.bookings[it->pos].id);
            b.lane = static_cast<int>(lane);
            out.push_back(b);
        }
        close_group();
    }
    return out;
}

std::vector<int> calendar_occupancy(const CalendarIndex& index, const std::vector<int>& rows,
                                    const CalendarRange& range) {
    std::vector<int> count(static_cast<std::size_t>(std::max(range.days, 0)), 0);
    std::vector<std::int64_t> seen(count.size(), -1);  // the last row that counted the day
    for (int ri : rows) {
        if (ri < 0 || ri >= static_cast<int>(index.rows().size())) continue;
        const CalendarRow& r = index.rows()[static_cast<std::size_t>(ri)];
        for (auto it = first_reaching(r, range); it != r.stays.end(); ++it) {
            if (it->checkin >= range.end()) break;
            const std::int64_t a = std::max(it->checkin, range.first);
            const std::int64_t z = std::min(it->checkout, range.end());
            for (std::int64_t d = a; d < z; ++d) {
                auto i = static_cast<std::size_t>(d - range.first);
                if (seen[i] == ri) continue;
                seen[i] = ri;
                ++count[i];
            }
        }
    }
    return count;
}

const CalendarBar* bar_at(const std::vector<CalendarBar>& bars, int row, double x) {
    auto lo = std::lower_bound(bars.begin(), bars.end(), row,
                               [](const CalendarBar& b, int r) { return b.row < r; });
    const CalendarBar* hit = nullptr;
    for (auto it = lo; it != bars.end() && it->row == row; ++it)
        if (x >= it->x0 && x < it->x1) hit = &*it;
    return hit;
}

std::string stay_tooltip(const BookingRec& b) {
    std::string nights = "-";
    if (auto n = counted_nights(b)) nights = std::to_string(n->second - n->first);
    std::string source = blank(b.external_source) ? "Inserita a mano" : b.external_source;
    return "Ospite: " + b.guest + "\nPiattaforma: " + b.platform + "\nFonte: " + source +
           "\nCheck-in: " + b.checkin + "\nCheck-out: " + b.checkout + "\nNotti: " + nights +
           "\nLordo: " + euro(b.figures.gross) + "\nNetto: " + euro(b.figures.net);
}

}  // namespace rr
