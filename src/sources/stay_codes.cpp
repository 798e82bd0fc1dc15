#include "sources/stay_codes.h"

#include <vector>

#include "base/numbers.h"
#include "base/text.h"
#include "sources/writes.h"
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

bool take_feed_stay(BookingWrites& w, std::int64_t property_id, const std::string& code,
                    const FeedStayOwner& owner) {
    if (code.empty()) return false;
    Store& s = w.store();
    auto ev = s.one(
        "SELECT id, manual_override FROM bookings "
        "WHERE external_source = ? AND property_id = ? AND stay_code = ? ORDER BY id LIMIT 1",
        {FEED_SOURCE, property_id, code});
    if (!ev) return false;
    const Value& id = ev->get("id");
    s.run(
        "UPDATE bookings SET external_source = ?, external_id = ?, ical_feed = NULL, "
        "stay_code = ?, last_synced_at = ? WHERE id = ?",
        {owner.source, owner.external_id, code, w.stamp(), id});
    if (whole(ev->get("manual_override")) == 0)
        s.run(
            "UPDATE bookings SET platform = ?, notes = ?, platform_pct = ?, rent_collected_by = ?, "
            "city_tax_collected_by = ? WHERE id = ?",
            {owner.platform, owner.notes, owner.platform_pct, w.rent_collected_by(owner.platform),
             w.city_tax_collected_by(owner.platform), id});
    return true;
}

std::int64_t drop_feed_copies(BookingWrites& w, std::int64_t property_id, const std::string& code,
                              std::int64_t keep) {
    if (code.empty()) return 0;
    Store& s = w.store();
    std::vector<std::int64_t> copies;
    s.each(
        "SELECT id FROM bookings WHERE external_source = ? AND property_id = ? AND stay_code = ? "
        "AND coalesce(manual_override, 0) = 0 AND id <> ?",
        {FEED_SOURCE, property_id, code, keep},
        [&](const Cursor& c) { copies.push_back(c.integer(0)); });
    std::int64_t removed = 0;
    for (std::int64_t id : copies) {
        move_guests(s, id, keep);
        if (s.one("SELECT 1 FROM guests WHERE booking_id = ? LIMIT 1", {id})) continue;
        s.run("DELETE FROM bookings WHERE id = ?", {id});
        ++removed;
    }
    return removed;
}

}  // namespace rr
