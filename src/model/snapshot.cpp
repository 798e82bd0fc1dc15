#include "model/snapshot.h"

#include <algorithm>
#include <iterator>

#include "base/numbers.h"
#include "base/text.h"
#include "model/list_search.h"
#include "model/platform_defaults.h"
#include "model/rent_collection.h"
#include "model/settlement_store.h"
#include "store/store.h"

namespace rr {

namespace {

std::optional<std::int64_t> cell_id(const Cursor& c, int i) {
    if (c.is_null(i)) return std::nullopt;
    return c.integer(i);
}

// Room for every row of a table, from its count: ids may have gaps of any
// size, so the highest id says nothing about how many rows there are.
std::size_t room_for(Store& s, const char* count_sql) {
    auto r = s.one(count_sql);
    std::int64_t n = r ? whole(r->at(0)) : 0;
    return static_cast<std::size_t>(std::max<std::int64_t>(n, 0));
}

// A-Z folded, without building a lower-cased copy.
bool equals_folded(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

}  // namespace

bool is_cancelled_status(std::string_view status) {
    for (std::string_view word : {"cancelled", "canceled", "declined", "deleted", "trash"})
        if (equals_folded(status, word)) return true;
    return false;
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

Snapshot Snapshot::load(Store& s, std::optional<Date> today, Records records) {
    const bool lean = records == Records::lean;
    Snapshot snap;
    snap.today = today ? *today : rr::today();
    s.read_transaction([&] {
        snap.properties = s.all("SELECT * FROM properties ORDER BY name");
        snap.prop_map = PropMap::from_rows(snap.properties);
        snap.names_by_id_ = name_index(snap.properties, snap.odd_names_);

        if (auto g = s.one("SELECT * FROM settings WHERE id = 1"))
            snap.global = Settings::from_row(*g);
        else
            snap.global = Settings::from_row(Row());
        for (const auto& r : s.all("SELECT * FROM property_settings"))
            snap.property_settings[whole(r.get("property_id"))] = Settings::from_row(r);
        for (auto& r : s.all("SELECT * FROM owner_contracts"))
            snap.contracts[whole(r.get("property_id"))] = std::move(r);

        const std::size_t n_bookings = room_for(s, "SELECT count(*) FROM bookings");
        snap.bookings.reserve(n_bookings);
        snap.booking_index.reserve(n_bookings);
        snap.spans_.reserve(n_bookings);
        snap.gathered_ = true;
        BookingInput in;  // one for every row, so its text keeps its room
        // A lean load leaves the texts it does not keep unread (the guest is
        // read: an owner's block is told by it).
        s.each(lean ? "SELECT id, property_id, platform, guest, checkin, checkout, gross, extra,"
                      " adults_taxable, minors_taxable, minors_exempt, other_exempt, guests,"
                      " city_tax, manual_platform, manual_pm, external_status, external_source,"
                      " NULL, manual_override, rent_collected_by, city_tax_collected_by,"
                      " currency, external_property_id FROM bookings ORDER BY id"
                    : "SELECT id, property_id, platform, guest, checkin, checkout, gross, extra,"
                      " adults_taxable, minors_taxable, minors_exempt, other_exempt, guests,"
                      " city_tax, manual_platform, manual_pm, external_status, external_source,"
                      " external_id, manual_override, rent_collected_by, city_tax_collected_by,"
                      " currency, external_property_id FROM bookings ORDER BY id",
               {}, [&](const Cursor& c) {
                   const auto pos = static_cast<std::uint32_t>(snap.bookings.size());
                   BookingRec& b = snap.bookings.emplace_back();
                   b.id = c.integer(0);
                   b.property_id = cell_id(c, 1);
                   const Named* named = snap.named(b.property_id);
                   b.imm = named ? named->name : nullptr;
                   const std::string_view checkin = c.text(4), checkout = c.text(5);
                   const std::string_view source = c.text(17), guest = c.text(3);
                   b.cancelled = is_cancelled_status(c.text(16));
                   b.portal_collected = is_portal_collected(c.text(20));
                   b.city_tax_by_portal = c.text(21) == COLLECTED_BY_PORTAL;
                   in.checkin = b.checkin_date = parse_date(checkin);
                   in.checkout = b.checkout_date = parse_date(checkout);
                   if (!lean || !has_nights(b)) {
                       b.checkin = checkin;
                       b.checkout = checkout;
                   }
                   if (!lean) {
                       b.platform = c.text(2);
                       b.guest = guest;
                       b.external_source = source;
                       b.external_id = c.text(18);
                   }

                   in.property_id = b.property_id;
                   in.gross = c.number(6);
                   in.extra = c.number(7);
                   in.adults_taxable = c.integer(8);
                   in.minors_taxable = c.integer(9);
                   in.minors_exempt = c.integer(10);
                   in.other_exempt = c.integer(11);
                   b.no_composition = in.adults_taxable == 0 && in.minors_taxable == 0 &&
                                      in.minors_exempt == 0 && in.other_exempt == 0;
                   in.guests = c.integer(12);
                   in.city_tax = c.number(13);
                   in.platform.assign(c.text(2));
                   in.manual_platform = c.number(14);
                   in.manual_pm = c.number(15);
                   b.figures = calc(in, snap.settings(b.property_id));
                   if (std::string_view cur = c.text(22); !cur.empty() && cur != EURO) {
                       b.currency.assign(cur);
                       b.stated_gross = in.gross;
                   }
                   const bool placed = !c.is_null(1);
                   if (!placed && !source.empty()) b.unassociated = unassociated_text(c.text(23));
                   b.availability_only =
                       counts_in_no_figure(source, guest, c.text(22), placed) && c.integer(19) == 0;
                   if (b.availability_only) b.figures = availability_figures(b.figures);
                   if (!b.cancelled) snap.booking_index.add(pos, b.property_id, in.checkin);
                   gather(b, pos, named, snap.spans_, snap.booking_dates_);
               });
        if (!lean)
            snap.booking_texts.defer(
                [recs = snap.bookings.data(), n = snap.bookings.size()](SearchTexts& t) {
                    t.reserve(n, n * 48);
                    for (std::size_t i = 0; i < n; ++i) add_search_texts(t, recs[i]);
                });

        const std::size_t n_expenses = room_for(s, "SELECT count(*) FROM expenses");
        snap.expenses.reserve(n_expenses);
        snap.expense_index.reserve(n_expenses);
        s.each(
            "SELECT id, property_id, date, category, description, amount, charged_to"
            " FROM expenses ORDER BY id",
            {}, [&](const Cursor& c) {
                const auto pos = static_cast<std::uint32_t>(snap.expenses.size());
                ExpenseRec& e = snap.expenses.emplace_back();
                e.id = c.integer(0);
                e.property_id = cell_id(c, 1);
                e.imm = snap.property_name(e.property_id);
                e.date = c.text(2);
                e.category = c.text(3);
                e.description = c.text(4);
                e.amount = c.number(5);
                if (c.is_null(6))
                    e.charged_to = "owner";
                else
                    e.charged_to = c.text(6);
                e.by_pm = equals_folded(e.charged_to, "pm");
                e.when = parse_date(std::string_view(e.date));
                snap.expense_index.add(pos, e.property_id, e.when);
                gather(e, snap.expense_dates_);
            });
        if (!lean)
            snap.expense_texts.defer(
                [recs = snap.expenses.data(), n = snap.expenses.size()](SearchTexts& t) {
                    t.reserve(n, n * 64);
                    for (std::size_t i = 0; i < n; ++i) add_search_texts(t, recs[i]);
                });
        load_settlement_heads(s, snap.settlements);
        snap.manager = load_manager_profile(s);

        s.each(
            "SELECT first_id, second_id, first_property_id, first_checkin, first_checkout,"
            " second_property_id, second_checkin, second_checkout FROM checked_overlaps",
            {}, [&](const Cursor& c) {
                Snapshot::CheckedPair& p = snap.checked_pairs.emplace_back();
                p.first_id = c.integer(0);
                p.second_id = c.integer(1);
                p.first_property_id = cell_id(c, 2);
                p.first_checkin = c.text(3);
                p.first_checkout = c.text(4);
                p.second_property_id = cell_id(c, 5);
                p.second_checkin = c.text(6);
                p.second_checkout = c.text(7);
            });
    });
    return snap;
}

Snapshot::NameIndex Snapshot::name_index(const std::vector<Row>& properties,
                                         std::deque<std::string>& odd_names) {
    NameIndex names;
    names.reserve(properties.size());
    // Ranks: the order of names (the rows come by name), equal names by id.
    std::vector<std::pair<std::size_t, std::int64_t>> order;  // (name group, id)
    std::size_t group = 0;
    for (std::size_t i = 0; i < properties.size(); ++i) {
        const Value& name = properties[i].get("name");
        if (i > 0 && name.text() != properties[i - 1].get("name").text()) ++group;
        const std::int64_t id = whole(properties[i].get("id"));
        order.emplace_back(group, id);
        names[id].name = name.is_text() ? &name.as_text() : &odd_names.emplace_back(name.text());
    }
    std::sort(order.begin(), order.end());
    for (std::size_t i = 0; i < order.size(); ++i)
        names[order[i].second].rank = static_cast<std::uint32_t>(i);
    return names;
}

const Snapshot::Named* Snapshot::named(std::optional<std::int64_t> pid) const {
    if (!pid) return nullptr;
    auto it = names_by_id_.find(*pid);
    return it == names_by_id_.end() ? nullptr : &it->second;
}

void Snapshot::gather(const BookingRec& b, std::uint32_t pos, const Named* named,
                      std::vector<StaySpan>& spans, std::vector<DateProblem>& dates) {
    if (b.cancelled) return;
    if (has_nights(b)) {
        if (named)
            spans.push_back({pos, named->rank, static_cast<std::int32_t>(b.checkin_date->serial()),
                             static_cast<std::int32_t>(b.checkout_date->serial())});
        return;
    }
    auto problem = [&](DateProblem::Fault f, const std::string& text) {
        dates.push_back({DateProblem::Record::booking, f, b.id, b.imm, text});
    };
    if (!b.checkin_date) problem(DateProblem::Fault::checkin_unreadable, b.checkin);
    if (!b.checkout_date)
        problem(DateProblem::Fault::checkout_unreadable, b.checkout);
    else if (b.checkin_date)
        problem(DateProblem::Fault::checkout_not_after, b.checkout);
}

void Snapshot::gather(const ExpenseRec& e, std::vector<DateProblem>& dates) {
    if (!e.when)
        dates.push_back({DateProblem::Record::expense, DateProblem::Fault::date_unreadable, e.id,
                         e.imm, e.date});
}

void Snapshot::gather_by_hand(std::vector<StaySpan>& spans, std::vector<DateProblem>& dates) const {
    std::deque<std::string> odd;
    const NameIndex names = name_index(properties, odd);
    for (std::size_t i = 0; i < bookings.size(); ++i) {
        const std::optional<std::int64_t> pid = bookings[i].property_id;
        auto it = pid ? names.find(*pid) : names.end();
        gather(bookings[i], static_cast<std::uint32_t>(i),
               it == names.end() ? nullptr : &it->second, spans, dates);
    }
    for (const ExpenseRec& e : expenses) gather(e, dates);
}

std::vector<StaySpan> Snapshot::stay_spans() const {
    if (gathered_) return spans_;
    std::vector<StaySpan> spans;
    std::vector<DateProblem> dates;
    gather_by_hand(spans, dates);
    return spans;
}

std::vector<DateProblem> Snapshot::date_problems() const {
    std::vector<DateProblem> dates;
    if (gathered_) {
        dates.reserve(booking_dates_.size() + expense_dates_.size());
        dates.insert(dates.end(), booking_dates_.begin(), booking_dates_.end());
        dates.insert(dates.end(), expense_dates_.begin(), expense_dates_.end());
        return dates;
    }
    std::vector<StaySpan> spans;
    gather_by_hand(spans, dates);
    return dates;
}

std::optional<std::uint32_t> Snapshot::property_rank(std::optional<std::int64_t> pid) const {
    const Named* n = named(pid);
    if (!n) return std::nullopt;
    return n->rank;
}

const Settings& Snapshot::settings(std::optional<std::int64_t> pid) const {
    if (pid && *pid != 0) {
        auto it = property_settings.find(*pid);
        if (it != property_settings.end()) return it->second;
    }
    return global;
}

const std::string* Snapshot::property_name(std::optional<std::int64_t> pid) const {
    const Named* n = named(pid);
    return n ? n->name : nullptr;
}

}  // namespace rr
