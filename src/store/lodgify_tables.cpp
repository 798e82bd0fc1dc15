#include "store/lodgify_tables.h"

#include "base/dates.h"
#include "base/numbers.h"
#include "base/text.h"
#include "store/store.h"

namespace rr {

void lodgify_ignore_booking(Store& s, const Row& b, const std::string& reason) {
    std::string id = b.get("external_id").text();
    if (id.empty()) return;
    s.run(
        "INSERT INTO lodgify_ignored_bookings (external_id, external_property_id, property_id, "
        "guest, checkin, checkout, platform, gross, ignored_at, reason) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
        "ON CONFLICT(external_id) DO UPDATE SET external_property_id = "
        "excluded.external_property_id, "
        "property_id = excluded.property_id, guest = excluded.guest, checkin = excluded.checkin, "
        "checkout = excluded.checkout, platform = excluded.platform, gross = excluded.gross, "
        "ignored_at = excluded.ignored_at, reason = excluded.reason",
        {id, b.get("external_property_id").text(), b.get("property_id"), b.get("guest"),
         b.get("checkin"), b.get("checkout"), b.get("platform"), num(b.get("gross")), now_iso(),
         reason});
}

bool lodgify_is_ignored(Store& s, const Value& external_id) {
    std::string id = external_id.text();
    if (id.empty()) return false;
    return s.one("SELECT 1 FROM lodgify_ignored_bookings WHERE external_id = ?", {id}).has_value();
}

}  // namespace rr
