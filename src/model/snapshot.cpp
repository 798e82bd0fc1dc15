#include "model/snapshot.h"

#include <algorithm>
#include <iterator>

#include "base/numbers.h"
#include "base/text.h"
#include "model/list_search.h"
#include "model/platform_defaults.h"
#include "model/rent_collection.h"
#include "model/settlement_store.h"
#include "store/booking_columns.h"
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

// The bookings' columns a load reads, by name; which of them a load selects
// depends on what it keeps.
namespace col = booking_col;
constexpr const char* FIGURE_COLUMNS[] = {
    col::property_id,     col::platform,        col::guest,        col::checkin,
    col::checkout,        col::gross,           col::extra,        col::adults_taxable,
    col::minors_taxable,  col::minors_exempt,   col::other_exempt, col::guests,
    col::city_tax,        col::manual_platform, col::manual_pm,    col::external_status,
    col::external_source, col::manual_override, col::currency};
constexpr const char* RECORD_COLUMNS[] = {col::id, col::rent_collected_by,
                                          col::city_tax_collected_by, col::external_property_id};

std::string bookings_select(Snapshot::Records records) {
    std::vector<const char*> columns(std::begin(FIGURE_COLUMNS), std::end(FIGURE_COLUMNS));
    if (records != Snapshot::Records::sums)
        columns.insert(columns.end(), std::begin(RECORD_COLUMNS), std::end(RECORD_COLUMNS));
    if (records == Snapshot::Records::whole) columns.push_back(col::external_id);
    return col::select(columns);
}

// The places of the columns in one statement, -1 for one not selected.
struct BookingColumns {
    explicit BookingColumns(const Cursor& c)
        : id(c.column(col::id)),
          property_id(c.column(col::property_id)),
          platform(c.column(col::platform)),
          guest(c.column(col::guest)),
          checkin(c.column(col::checkin)),
          checkout(c.column(col::checkout)),
          gross(c.column(col::gross)),
          extra(c.column(col::extra)),
          adults_taxable(c.column(col::adults_taxable)),
          minors_taxable(c.column(col::minors_taxable)),
          minors_exempt(c.column(col::minors_exempt)),
          other_exempt(c.column(col::other_exempt)),
          guests(c.column(col::guests)),
          city_tax(c.column(col::city_tax)),
          manual_platform(c.column(col::manual_platform)),
          manual_pm(c.column(col::manual_pm)),
          external_status(c.column(col::external_status)),
          external_source(c.column(col::external_source)),
          external_id(c.column(col::external_id)),
          external_property_id(c.column(col::external_property_id)),
          manual_override(c.column(col::manual_override)),
          rent_collected_by(c.column(col::rent_collected_by)),
          city_tax_collected_by(c.column(col::city_tax_collected_by)),
          currency(c.column(col::currency)) {}
    int id, property_id, platform, guest, checkin, checkout, gross, extra, adults_taxable,
        minors_taxable, minors_exempt, other_exempt, guests, city_tax, manual_platform, manual_pm,
        external_status, external_source, external_id, external_property_id, manual_override,
        rent_collected_by, city_tax_collected_by, currency;
};

// In the order of the records, as every sum of the figures is made.
void add_figures(BookingSums& t, const BookingFigures& f) {
    t.gross += f.gross;
    t.city_tax += f.city_tax;
    t.platform += f.platform;
    t.pm += f.pm;
    t.pm_percentage += f.pm_percentage;
    t.pm_booking_fixed += f.pm_booking_fixed;
    t.cleaning += f.cleaning;
    t.pm_clean += f.pm_clean;
    t.cedolare += f.cedolare;
    t.extra += f.extra;
    t.net += f.net;
}

}  // namespace

void ExpenseSums::add(const ExpenseRec& e, const Settings& st) {
    if (!e.by_pm) {
        owner += e.amount;
        return;
    }
    by_pm += e.amount;
    // The manager's expenses on a property come off the percentage fee.
    if (e.property_id && mode_has_percentage(st.pm_mode.kind()))
        reduction += e.amount * st.pm / 100;
}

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
    Item item{pos, date ? date->year : 0, date ? static_cast<std::uint32_t>(date->month) : 0u,
              date ? 1u : 0u};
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
        return !item.dated || dated_in(item.year, static_cast<int>(item.month), year, month);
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
    return load_records(s, today, records, nullptr);
}

Snapshot Snapshot::load_sums(Store& s, const std::function<RecordPeriod(const Snapshot&)>& period,
                             std::optional<Date> today) {
    return load_records(s, today, Records::sums, &period);
}

Snapshot Snapshot::load_records(Store& s, std::optional<Date> today, Records records,
                                const std::function<RecordPeriod(const Snapshot&)>* period) {
    const bool lean = records != Records::whole;
    Snapshot snap;
    snap.today = today ? *today : rr::today();
    s.read_transaction([&] {
        read_heads(s, snap);

        const bool sums = records == Records::sums;
        if (sums) {
            snap.summed.emplace();
            if (period) snap.summed->period = (*period)(snap);
        } else {
            const std::size_t n_bookings = room_for(s, "SELECT count(*) FROM bookings");
            snap.bookings.reserve(n_bookings);
            snap.booking_index.reserve(n_bookings);
            snap.spans_.reserve(n_bookings);
            snap.gathered_ = true;
        }
        BookingInput in;  // one for every row, so its text keeps its room
        std::optional<BookingColumns> k;
        // A lean load leaves the texts it does not keep unread (the guest is
        // read: an owner's block is told by it).
        s.each(bookings_select(records), {}, [&](const Cursor& c) {
            if (!k) k.emplace(c);
            in.property_id = cell_id(c, k->property_id);
            const bool cancelled = is_cancelled_status(c.text(k->external_status));
            const std::string_view checkin = c.text(k->checkin), checkout = c.text(k->checkout);
            const std::string_view source = c.text(k->external_source), guest = c.text(k->guest);
            const std::string_view currency = c.text(k->currency);
            in.checkin = parse_date(checkin);
            in.checkout = parse_date(checkout);
            if (sums) {
                const RecordPeriod& p = snap.summed->period;
                if (cancelled || (p.property && in.property_id != p.property)) return;
                if (in.checkin && !dated_in(in.checkin->year, in.checkin->month, p.year, p.month))
                    return;
            }
            in.gross = c.number(k->gross);
            in.extra = c.number(k->extra);
            in.adults_taxable = c.integer(k->adults_taxable);
            in.minors_taxable = c.integer(k->minors_taxable);
            in.minors_exempt = c.integer(k->minors_exempt);
            in.other_exempt = c.integer(k->other_exempt);
            in.guests = c.integer(k->guests);
            in.city_tax = c.number(k->city_tax);
            in.platform.assign(c.text(k->platform));
            in.manual_platform = c.number(k->manual_platform);
            in.manual_pm = c.number(k->manual_pm);
            BookingFigures figures = calc(in, snap.settings(in.property_id));
            const bool placed = in.property_id.has_value();
            const bool availability_only = counts_in_no_figure(source, guest, currency, placed) &&
                                           c.integer(k->manual_override) == 0;
            if (availability_only) figures = availability_figures(figures);
            if (sums) {
                add_figures(snap.summed->sums, figures);
                return;
            }

            const auto pos = static_cast<std::uint32_t>(snap.bookings.size());
            BookingRec& b = snap.bookings.emplace_back();
            b.id = c.integer(k->id);
            b.property_id = in.property_id;
            const Named* named = snap.named(b.property_id);
            b.imm = named ? named->name : nullptr;
            b.cancelled = cancelled;
            b.portal_collected = is_portal_collected(c.text(k->rent_collected_by));
            b.city_tax_by_portal = c.text(k->city_tax_collected_by) == COLLECTED_BY_PORTAL;
            b.checkin_date = in.checkin;
            b.checkout_date = in.checkout;
            if (!lean || !has_nights(b)) {
                b.checkin = checkin;
                b.checkout = checkout;
            }
            if (!lean) {
                b.platform = in.platform;
                b.guest = guest;
                b.external_source = source;
                b.external_id = c.text(k->external_id);
            }
            b.no_composition = in.adults_taxable == 0 && in.minors_taxable == 0 &&
                               in.minors_exempt == 0 && in.other_exempt == 0;
            b.figures = figures;
            if (!currency.empty() && currency != EURO) {
                b.currency.assign(currency);
                b.stated_gross = in.gross;
            }
            if (!placed && !source.empty())
                b.unassociated = unassociated_text(c.text(k->external_property_id));
            b.availability_only = availability_only;
            if (!b.cancelled) snap.booking_index.add(pos, b.property_id, in.checkin);
            gather(b, pos, named, snap.spans_, snap.booking_dates_);
        });
        if (!lean)
            snap.booking_texts.defer(
                [recs = snap.bookings.data(), n = snap.bookings.size()](SearchTexts& t) {
                    t.reserve(n, n * 48);
                    for (std::size_t i = 0; i < n; ++i) add_search_texts(t, recs[i]);
                });

        if (sums) {
            ExpenseRec e;  // one for every row: only what the sums read
            const RecordPeriod& p = snap.summed->period;
            s.each("SELECT property_id, date, amount, charged_to FROM expenses ORDER BY id", {},
                   [&](const Cursor& c) {
                       e.property_id = cell_id(c, 0);
                       if (p.property && e.property_id != p.property) return;
                       e.when = parse_date(c.text(1));
                       if (e.when && !dated_in(e.when->year, e.when->month, p.year, p.month))
                           return;
                       e.amount = c.number(2);
                       e.by_pm = !c.is_null(3) && equals_folded(c.text(3), "pm");
                       snap.summed->expenses.add(e, snap.settings(e.property_id));
                   });
        } else {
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
        }
        if (records == Records::whole)
            snap.expense_texts.defer(
                [recs = snap.expenses.data(), n = snap.expenses.size()](SearchTexts& t) {
                    t.reserve(n, n * 64);
                    for (std::size_t i = 0; i < n; ++i) add_search_texts(t, recs[i]);
                });
        load_settlement_heads(s, snap.settlements);
        snap.manager = load_manager_profile(s);

        snap.checked_pairs = load_checked_pairs(s);
    });
    return snap;
}

std::vector<Snapshot::CheckedPair> Snapshot::load_checked_pairs(Store& s) {
    std::vector<CheckedPair> pairs;
    s.each(
        "SELECT first_id, second_id, first_property_id, first_checkin, first_checkout,"
        " second_property_id, second_checkin, second_checkout FROM checked_overlaps",
        {}, [&](const Cursor& c) {
            CheckedPair& p = pairs.emplace_back();
            p.first_id = c.integer(0);
            p.second_id = c.integer(1);
            p.first_property_id = cell_id(c, 2);
            p.first_checkin = c.text(3);
            p.first_checkout = c.text(4);
            p.second_property_id = cell_id(c, 5);
            p.second_checkin = c.text(6);
            p.second_checkout = c.text(7);
        });
    return pairs;
}

Snapshot Snapshot::load_heads(Store& s, std::optional<Date> today) {
    Snapshot snap;
    snap.today = today ? *today : rr::today();
    s.read_transaction([&] { read_heads(s, snap); });
    return snap;
}

void Snapshot::read_heads(Store& s, Snapshot& snap) {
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
