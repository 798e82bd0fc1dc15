#include "model/snapshot.h"

#include <algorithm>
#include <iterator>

#include "base/numbers.h"
#include "base/text.h"
#include "store/store.h"

namespace rr {

namespace {

// The columns read this way are declared TEXT, so SQLite keeps any number
// written to them as text: the stored text is the value's text.
std::string cell_text(const Cursor& c, int i) { return std::string(c.text(i)); }

std::optional<std::int64_t> cell_id(const Cursor& c, int i) {
    Value v = c.value(i);
    if (v.is_null()) return std::nullopt;
    return whole(v);
}

// Room for every row: ids only grow, so the highest id is an upper bound
// that, unlike count(*), is read without a scan.
std::size_t room_for(Store& s, const std::string& table) {
    auto r = s.one("SELECT max(id) AS n FROM " + table);
    std::int64_t n = r ? whole(r->get("n")) : 0;
    return static_cast<std::size_t>(std::clamp<std::int64_t>(n, 0, 5'000'000));
}

}  // namespace

bool is_cancelled_status(std::string_view status) {
    std::string s = ascii_lower(status);
    return s == "cancelled" || s == "canceled" || s == "declined" || s == "deleted" || s == "trash";
}

void PeriodIndex::reserve(std::size_t n) {
    all_.reserve(n);
    dated_.reserve(n);
}

void PeriodIndex::add(std::uint32_t pos, std::optional<std::int64_t> pid,
                      std::optional<Date> date) {
    Item item{pos, date.has_value(), date ? date->year : 0, date ? date->month : 0};
    all_.push_back(pos);
    if (date) {
        dated_.push_back(item);
        by_year_[date->year].push_back(item);
    } else {
        undated_.push_back(pos);
    }
    if (pid) by_prop_[*pid].push_back(item);
}

std::vector<std::uint32_t> PeriodIndex::select(std::optional<std::int64_t> pid,
                                               std::optional<int> year,
                                               std::optional<int> month) const {
    auto passes = [&](const Item& item) {
        if (!item.dated) return true;
        if (year && item.year != *year) return false;
        if (month && item.month != *month) return false;
        return true;
    };
    std::vector<std::uint32_t> out;
    if (pid) {
        auto it = by_prop_.find(*pid);
        if (it == by_prop_.end()) return out;
        for (const Item& item : it->second)
            if (passes(item)) out.push_back(item.pos);
        return out;
    }
    if (!year && !month) return all_;
    const std::vector<Item>* dated = &dated_;
    if (year) {
        auto it = by_year_.find(*year);
        if (it == by_year_.end()) return undated_;
        dated = &it->second;
    }
    // Unreadable dates pass every period: merge them in by position.
    out.reserve(undated_.size() + (month ? dated->size() / 12 : dated->size()));
    auto u = undated_.begin();
    for (const Item& item : *dated) {
        if (!passes(item)) continue;
        while (u != undated_.end() && *u < item.pos) out.push_back(*u++);
        out.push_back(item.pos);
    }
    out.insert(out.end(), u, undated_.end());
    return out;
}

Snapshot Snapshot::load(Store& s, std::optional<Date> today) {
    Snapshot snap;
    snap.today = today ? *today : rr::today();

    snap.properties = s.all("SELECT * FROM properties ORDER BY name");
    snap.prop_map = PropMap::from_rows(snap.properties);
    for (const auto& r : snap.properties)
        snap.names_by_id[whole(r.get("id"))] = r.get("name").text();

    if (auto g = s.one("SELECT * FROM settings WHERE id = 1")) snap.global_row = *g;
    snap.global = Settings::from_row(snap.global_row);
    for (auto& r : s.all("SELECT * FROM property_settings")) {
        std::int64_t pid = whole(r.get("property_id"));
        snap.property_settings[pid] = Settings::from_row(r);
        snap.property_rows[pid] = std::move(r);
    }
    for (auto& r : s.all("SELECT * FROM owner_contracts"))
        snap.contracts[whole(r.get("property_id"))] = std::move(r);

    snap.bookings.reserve(room_for(s, "bookings"));
    s.each(
        "SELECT id, property_id, platform, guest, checkin, checkout, gross, extra,"
        " adults_taxable, minors_taxable, minors_exempt, other_exempt, guests, city_tax,"
        " manual_platform, manual_pm, external_status FROM bookings ORDER BY id",
        {}, [&](const Cursor& c) {
            BookingRec& b = snap.bookings.emplace_back();
            b.id = c.integer(0);
            b.property_id = cell_id(c, 1);
            b.imm = snap.property_name(b.property_id);
            b.platform = cell_text(c, 2);
            b.guest = cell_text(c, 3);
            b.checkin = cell_text(c, 4);
            b.checkout = cell_text(c, 5);
            b.external_status = cell_text(c, 16);
            b.cancelled = is_cancelled_status(b.external_status);

            BookingInput& in = b.input;
            in.property_id = b.property_id;
            in.gross = c.number(6);
            in.extra = c.number(7);
            in.checkin = parse_date(b.checkin);
            in.checkout = parse_date(b.checkout);
            in.adults_taxable = c.integer(8);
            in.minors_taxable = c.integer(9);
            in.minors_exempt = c.integer(10);
            in.other_exempt = c.integer(11);
            in.guests = c.integer(12);
            in.city_tax = c.number(13);
            in.platform = b.platform;
            in.manual_platform = c.number(14);
            in.manual_pm = c.number(15);
            b.figures = calc(in, snap.settings(b.property_id));
        });
    snap.booking_index.reserve(snap.bookings.size());
    for (std::size_t i = 0; i < snap.bookings.size(); ++i) {
        const BookingRec& b = snap.bookings[i];
        if (!b.cancelled)
            snap.booking_index.add(static_cast<std::uint32_t>(i), b.property_id, b.input.checkin);
    }

    snap.expenses.reserve(room_for(s, "expenses"));
    s.each(
        "SELECT id, property_id, date, category, description, amount, charged_to"
        " FROM expenses ORDER BY id",
        {}, [&](const Cursor& c) {
            ExpenseRec& e = snap.expenses.emplace_back();
            e.id = c.integer(0);
            e.property_id = cell_id(c, 1);
            e.imm = snap.property_name(e.property_id);
            e.date = cell_text(c, 2);
            e.category = cell_text(c, 3);
            e.description = cell_text(c, 4);
            e.amount = c.number(5);
            e.charged_to = c.is_null(6) ? std::string("owner") : cell_text(c, 6);
            e.by_pm = ascii_lower(e.charged_to) == "pm";
            e.when = parse_date(e.date);
        });
    snap.expense_index.reserve(snap.expenses.size());
    for (std::size_t i = 0; i < snap.expenses.size(); ++i) {
        const ExpenseRec& e = snap.expenses[i];
        snap.expense_index.add(static_cast<std::uint32_t>(i), e.property_id, e.when);
    }
    return snap;
}

const Row& Snapshot::setting_row(std::optional<std::int64_t> pid) const {
    if (pid && *pid != 0) {
        auto it = property_rows.find(*pid);
        if (it != property_rows.end()) return it->second;
    }
    return global_row;
}

const Settings& Snapshot::settings(std::optional<std::int64_t> pid) const {
    if (pid && *pid != 0) {
        auto it = property_settings.find(*pid);
        if (it != property_settings.end()) return it->second;
    }
    return global;
}

std::optional<std::string> Snapshot::property_name(std::optional<std::int64_t> pid) const {
    if (!pid) return std::nullopt;
    auto it = names_by_id.find(*pid);
    if (it == names_by_id.end()) return std::nullopt;
    return it->second;
}

}  // namespace rr
