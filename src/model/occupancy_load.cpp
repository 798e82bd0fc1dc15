#include "model/occupancy_load.h"

#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "model/calc.h"
#include "store/booking_columns.h"
#include "store/store.h"

namespace rr {

namespace {

namespace col = booking_col;

constexpr const char* COLUMNS[] = {col::property_id,     col::checkin,        col::checkout,
                                   col::external_status, col::gross,          col::city_tax,
                                   col::adults_taxable,  col::minors_taxable, col::minors_exempt,
                                   col::other_exempt,    col::guests,         col::external_source,
                                   col::guest,           col::currency,       col::manual_override};

// The places of the columns, resolved once per statement.
struct Columns {
    explicit Columns(const Cursor& c)
        : property_id(c.column(col::property_id)),
          checkin(c.column(col::checkin)),
          checkout(c.column(col::checkout)),
          external_status(c.column(col::external_status)),
          gross(c.column(col::gross)),
          city_tax(c.column(col::city_tax)),
          adults_taxable(c.column(col::adults_taxable)),
          minors_taxable(c.column(col::minors_taxable)),
          minors_exempt(c.column(col::minors_exempt)),
          other_exempt(c.column(col::other_exempt)),
          guests(c.column(col::guests)),
          external_source(c.column(col::external_source)),
          guest(c.column(col::guest)),
          currency(c.column(col::currency)),
          manual_override(c.column(col::manual_override)) {}
    int property_id, checkin, checkout, external_status, gross, city_tax, adults_taxable,
        minors_taxable, minors_exempt, other_exempt, guests, external_source, guest, currency,
        manual_override;
};

// The days [first, end) a stay must share a night with to count in the
// period; none when every stay may count (every year) or none can (a year
// or month no date has: the period has no days).
std::optional<std::pair<std::int64_t, std::int64_t>> period_span(const ResolvedPeriod& p) {
    if (!p.year || *p.year < 1 || *p.year > 9999) return std::nullopt;
    if (!p.month)
        return std::pair{Date{*p.year, 1, 1}.serial(), Date{*p.year, 12, 31}.serial() + 1};
    if (*p.month < 1 || *p.month > 12) return std::nullopt;
    return std::pair{Date{*p.year, *p.month, 1}.serial(),
                     Date{*p.year, *p.month, days_in_month(*p.year, *p.month)}.serial() + 1};
}

}  // namespace

OccupancyLoad load_occupancy(Store& s, const PeriodFilter& f, std::optional<Date> today) {
    OccupancyLoad load;
    s.read_transaction([&] {
        load.heads = Snapshot::load_heads(s, today);
        const ResolvedPeriod p = resolve(load.heads, f);
        const auto span = period_span(p);
        BookingInput in;  // one for every row; only what the base reads
        std::optional<Columns> k;
        s.each(col::select({std::begin(COLUMNS), std::end(COLUMNS)}), {}, [&](const Cursor& c) {
            if (!k) k.emplace(c);
            if (c.is_null(k->property_id)) return;
            const std::int64_t pid = c.integer(k->property_id);
            if ((p.property && pid != *p.property) || !load.heads.property_name(pid)) return;
            if (is_cancelled_status(c.text(k->external_status))) return;
            in.checkin = parse_date(c.text(k->checkin));
            in.checkout = parse_date(c.text(k->checkout));
            if (!in.checkin || !in.checkout) return;
            const std::int64_t first = in.checkin->serial(), end = in.checkout->serial();
            if (end <= first) return;
            if (span && (end <= span->first || first >= span->second)) return;
            // A calendar event never edited counts in no figure.
            if (counts_in_no_figure(c.text(k->external_source), c.text(k->guest),
                                    c.text(k->currency)) &&
                c.integer(k->manual_override) == 0)
                return;
            in.property_id = pid;
            in.gross = c.number(k->gross);
            in.city_tax = c.number(k->city_tax);
            in.adults_taxable = c.integer(k->adults_taxable);
            in.minors_taxable = c.integer(k->minors_taxable);
            in.minors_exempt = c.integer(k->minors_exempt);
            in.other_exempt = c.integer(k->other_exempt);
            in.guests = c.integer(k->guests);
            const double base = calc(in, load.heads.settings(pid)).base;
            load.stays.push_back(
                {pid, static_cast<std::int32_t>(first), static_cast<std::int32_t>(end), base});
        });
    });
    return load;
}

}  // namespace rr
