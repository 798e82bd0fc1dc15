#include "lodgify/ignored_list.h"

#include "base/numbers.h"
#include "store/lodgify_tables.h"
#include "store/store.h"

namespace rr {

std::vector<IgnoredEntry> lodgify_ignored_entries(Store& s) {
    std::vector<IgnoredEntry> out;
    s.each(
        "SELECT i.external_id, p.name, i.guest, i.checkin, i.checkout, i.platform, i.gross, "
        "i.ignored_at FROM lodgify_ignored_bookings i "
        "LEFT JOIN properties p ON p.id = i.property_id "
        "ORDER BY i.ignored_at DESC, i.external_id",
        {}, [&](const Cursor& c) {
            auto text = [&](int i) { return c.is_null(i) ? std::string() : c.value(i).text(); };
            out.push_back(IgnoredEntry{text(0), text(1), text(2), text(3), text(4), text(5),
                                       euro(c.value(6)), text(7)});
        });
    return out;
}

std::size_t lodgify_ignored_count(Store& s) {
    auto row = s.one("SELECT COUNT(*) AS n FROM lodgify_ignored_bookings");
    return row ? static_cast<std::size_t>(num(row->get("n"))) : 0;
}

std::string lodgify_ignored_count_line(std::size_t count) {
    return "Prenotazioni eliminate localmente: " + std::to_string(count);
}

std::string lodgify_restore_question(std::size_t selected) {
    return "Ripristinare " + std::to_string(selected) +
           " prenotazioni selezionate?\n\nSaranno reimportate alla prossima sincronizzazione "
           "Lodgify.";
}

std::string lodgify_restore_all_question(std::size_t count) {
    return "Ripristinare tutte le " + std::to_string(count) + " prenotazioni ignorate?";
}

void lodgify_restore_ignored(Store& s, const std::vector<std::string>& external_ids) {
    std::vector<Params> rows;
    rows.reserve(external_ids.size());
    for (const std::string& id : external_ids) rows.push_back({id});
    s.run_many("DELETE FROM lodgify_ignored_bookings WHERE external_id = ?", rows);
    lodgify_log(s, "OK",
                "Ripristinate " + std::to_string(external_ids.size()) + " prenotazioni ignorate.");
}

void lodgify_restore_all_ignored(Store& s, std::size_t count) {
    s.run("DELETE FROM lodgify_ignored_bookings");
    lodgify_log(s, "OK",
                "Ripristinate tutte le " + std::to_string(count) + " prenotazioni ignorate.");
}

}  // namespace rr
