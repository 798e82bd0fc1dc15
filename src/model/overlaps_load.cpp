#include "model/overlaps_load.h"

#include <algorithm>
#include <optional>
#include <string>

#include "base/numbers.h"
#include "model/calc.h"
#include "store/booking_columns.h"
#include "store/store.h"

namespace rr {

namespace {

namespace col = booking_col;

constexpr const char* COLUMNS[] = {col::id,       col::property_id,     col::checkin,
                                   col::checkout, col::external_status, col::guest,
                                   col::platform, col::external_source, col::gross,
                                   col::currency, col::manual_override};

std::string overlaps_select() {
    std::string sql = "SELECT ";
    for (const char* c : COLUMNS) {
        if (sql.size() > 7) sql += ", ";
        sql += c;
    }
    return sql + " FROM bookings ORDER BY id";
}

// The places of the columns, resolved once per statement.
struct Columns {
    explicit Columns(const Cursor& c)
        : id(c.column(col::id)),
          property_id(c.column(col::property_id)),
          checkin(c.column(col::checkin)),
          checkout(c.column(col::checkout)),
          external_status(c.column(col::external_status)),
          guest(c.column(col::guest)),
          platform(c.column(col::platform)),
          external_source(c.column(col::external_source)),
          gross(c.column(col::gross)),
          currency(c.column(col::currency)),
          manual_override(c.column(col::manual_override)) {}
    int id, property_id, checkin, checkout, external_status, guest, platform, external_source,
        gross, currency, manual_override;
};

}  // namespace

Snapshot load_overlap_stays(Store& s) {
    Snapshot snap;
    s.read_transaction([&] {
        snap = Snapshot::load_heads(s);
        snap.checked_pairs = Snapshot::load_checked_pairs(s);
        // Room for every row: growing moves every record kept so far.
        if (auto n = s.one("SELECT count(*) FROM bookings"))
            snap.bookings.reserve(
                static_cast<std::size_t>(std::max<std::int64_t>(whole(n->at(0)), 0)));
        std::optional<Columns> k;
        s.each(overlaps_select(), {}, [&](const Cursor& c) {
            if (!k) k.emplace(c);
            if (c.is_null(k->property_id)) return;
            const std::int64_t pid = c.integer(k->property_id);
            const std::string* imm = snap.property_name(pid);
            if (!imm || is_cancelled_status(c.text(k->external_status))) return;
            const std::string_view checkin = c.text(k->checkin), checkout = c.text(k->checkout);
            const std::optional<Date> in = parse_date(checkin), out = parse_date(checkout);
            if (!in || !out || *out <= *in) return;
            BookingRec& b = snap.bookings.emplace_back();
            b.id = c.integer(k->id);
            b.property_id = pid;
            b.imm = imm;
            b.checkin_date = in;
            b.checkout_date = out;
            b.checkin = checkin;
            b.checkout = checkout;
            b.guest = c.text(k->guest);
            b.platform = c.text(k->platform);
            b.external_source = c.text(k->external_source);
            // Of the figures only the gross is printed: none for a calendar
            // event never edited.
            b.figures.gross = c.number(k->gross);
            if (counts_in_no_figure(b.external_source, b.guest, c.text(k->currency)) &&
                c.integer(k->manual_override) == 0)
                b.figures = availability_figures(b.figures);
        });
    });
    return snap;
}

}  // namespace rr
