#include "model/overlaps_load.h"

#include <algorithm>
#include <cstring>
#include <iterator>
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

std::string_view OverlapStays::text(const OverlapStay& s, Text t) const {
    std::size_t at = s.text;
    for (;;) {
        std::uint32_t n = 0;
        std::memcpy(&n, texts.data() + at, sizeof n);
        at += sizeof n;
        if (t == 0) return std::string_view(texts.data() + at, n);
        at += n;
        t = static_cast<Text>(t - 1);
    }
}

OverlapStays load_overlap_stays(Store& s) {
    OverlapStays st;
    s.read_transaction([&] {
        st.heads = Snapshot::load_heads(s);
        st.heads.checked_pairs = Snapshot::load_checked_pairs(s);
        // Room for every row: growing moves every stay kept so far.
        if (auto n = s.one("SELECT count(*) FROM bookings")) {
            const auto rows = static_cast<std::size_t>(std::max<std::int64_t>(whole(n->at(0)), 0));
            st.stays.reserve(rows);
            st.spans.reserve(rows);
        }
        auto put = [&](std::string_view t) {
            const auto n = static_cast<std::uint32_t>(t.size());
            st.texts.append(reinterpret_cast<const char*>(&n), sizeof n);
            st.texts.append(t);
        };
        std::optional<Columns> k;
        s.each(col::select({std::begin(COLUMNS), std::end(COLUMNS)}), {}, [&](const Cursor& c) {
            if (!k) k.emplace(c);
            if (c.is_null(k->property_id)) return;
            const std::int64_t pid = c.integer(k->property_id);
            const std::string* imm = st.heads.property_name(pid);
            if (!imm || is_cancelled_status(c.text(k->external_status))) return;
            const std::string_view checkin = c.text(k->checkin), checkout = c.text(k->checkout);
            const std::optional<Date> in = parse_date(checkin), out = parse_date(checkout);
            if (!in || !out || *out <= *in) return;
            OverlapStay& b = st.stays.emplace_back();
            b.id = c.integer(k->id);
            b.property_id = pid;
            b.imm = imm;
            b.checkin_date = *in;
            b.checkout_date = *out;
            b.text = st.texts.size();
            const std::string_view guest = c.text(k->guest), source = c.text(k->external_source);
            put(guest);
            put(c.text(k->platform));
            put(source);
            put(checkin);
            put(checkout);
            // Of the figures only the gross is printed: none for a calendar
            // event never edited.
            BookingFigures f;
            f.gross = c.number(k->gross);
            if (counts_in_no_figure(source, guest, c.text(k->currency)) &&
                c.integer(k->manual_override) == 0)
                f = availability_figures(f);
            b.gross = f.gross;
            st.spans.push_back({static_cast<std::uint32_t>(st.stays.size() - 1),
                                *st.heads.property_rank(pid),
                                static_cast<std::int32_t>(in->serial()),
                                static_cast<std::int32_t>(out->serial())});
        });
    });
    return st;
}

}  // namespace rr
