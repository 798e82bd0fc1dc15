#include "sources/stay_codes.h"

#include "base/numbers.h"
#include "base/text.h"
#include "sources/writes.h"
#include "store/booking_writer.h"
#include "store/guest_store.h"
#include "store/store.h"

namespace rr {

std::string airbnb_stay_code(std::string_view text) {
    auto alnum = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    };
    auto code_char = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); };
    constexpr std::size_t LEN = 10;  // "HM" and eight
    for (std::size_t at = text.find("HM"); at != std::string_view::npos;
         at = text.find("HM", at + 1)) {
        if (at > 0 && alnum(text[at - 1])) continue;
        if (at + LEN > text.size()) break;
        if (at + LEN < text.size() && alnum(text[at + LEN])) continue;
        bool ok = true;
        for (std::size_t i = at + 2; i < at + LEN; ++i) ok = ok && code_char(text[i]);
        if (ok) return std::string(text.substr(at, LEN));
    }
    return "";
}

std::string stay_code_text(std::string_view code) {
    return utf8_prefix(trim(code), STAY_CODE_CHARS);
}

std::vector<FeedStays::Event>* FeedStays::events(std::int64_t property_id,
                                                 const std::string& code) {
    if (code.empty()) return nullptr;
    if (!loaded_) {
        loaded_ = true;
        w_.store().each(
            "SELECT id, property_id, stay_code, coalesce(manual_override, 0) FROM bookings "
            "WHERE external_source = ? AND stay_code <> '' AND property_id IS NOT NULL "
            "ORDER BY id",
            {FEED_SOURCE}, [&](const Cursor& c) {
                by_stay_[{c.integer(1), std::string(c.text(2))}].push_back(
                    {c.integer(0), c.integer(3) != 0});
            });
    }
    auto it = by_stay_.find({property_id, code});
    return it == by_stay_.end() || it->second.empty() ? nullptr : &it->second;
}

bool FeedStays::take(std::int64_t property_id, const std::string& code,
                     const FeedStayOwner& owner) {
    std::vector<Event>* list = events(property_id, code);
    if (!list) return false;
    const Event ev = list->front();
    list->erase(list->begin());
    Store& s = w_.store();
    // Only while it is still the feed's: another program may have taken it.
    if (update_booking_rows(s,
                            booking_with_id(ev.id, {{&BookingRow::external_source, FEED_SOURCE}}),
                            {{&BookingRow::external_source, owner.source},
                             {&BookingRow::external_id, owner.external_id},
                             {&BookingRow::ical_feed, Value()},
                             {&BookingRow::stay_code, code},
                             {&BookingRow::last_synced_at, w_.stamp()}}) == 0)
        return false;
    if (!ev.edited)
        update_booking_rows(
            s, booking_with_id(ev.id),
            {{&BookingRow::platform, owner.platform},
             {&BookingRow::notes, owner.notes},
             {&BookingRow::platform_pct, owner.platform_pct},
             {&BookingRow::rent_collected_by, w_.rent_collected_by(owner.platform)},
             {&BookingRow::city_tax_collected_by, w_.city_tax_collected_by(owner.platform)}});
    return true;
}

std::int64_t FeedStays::drop_copies(std::int64_t property_id, const std::string& code,
                                    std::int64_t keep) {
    std::vector<Event>* list = events(property_id, code);
    if (!list) return 0;
    Store& s = w_.store();
    std::int64_t removed = 0;
    std::vector<Event> kept;
    for (const Event& ev : *list) {
        if (ev.edited || ev.id == keep) {
            kept.push_back(ev);
            continue;
        }
        move_guests(s, ev.id, keep);
        if (s.one("SELECT 1 FROM guests WHERE booking_id = ? LIMIT 1", {ev.id})) {
            kept.push_back(ev);
            continue;
        }
        removed += delete_booking_rows(
            s, booking_with_id(ev.id, {{&BookingRow::external_source, FEED_SOURCE}},
                               {&BookingRow::manual_override}));
    }
    *list = std::move(kept);
    return removed;
}

}  // namespace rr
