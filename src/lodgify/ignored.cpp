#include "lodgify/ignored.h"

#include "base/numbers.h"
#include "store/lodgify_tables.h"
#include "store/store.h"

namespace rr {

std::vector<IgnoredRow> lodgify_ignored_rows(Store& s) {
    std::vector<IgnoredRow> out;
    s.each(
        "SELECT i.external_id, p.name, i.guest, i.checkin, i.checkout, i.platform, i.gross, "
        "i.ignored_at FROM lodgify_ignored_bookings i LEFT JOIN properties p "
        "ON p.id = i.property_id ORDER BY i.ignored_at DESC, i.external_id",
        {}, [&](const Cursor& c) {
            out.push_back({c.value(0).text(), c.value(1).text(), c.value(2).text(),
                           c.value(3).text(), c.value(4).text(), c.value(5).text(),
                           euro(c.value(6)), c.value(7).text()});
        });
    return out;
}

std::string lodgify_ignored_count_text(std::size_t count) {
    return "Prenotazioni eliminate localmente: " + std::to_string(count);
}

std::string lodgify_restore_question(std::size_t count) {
    if (count == 1)
        return "Ripristinare la prenotazione selezionata?\n\nSar\xC3\xA0 reimportata alla "
               "prossima sincronizzazione Lodgify.";
    return "Ripristinare " + std::to_string(count) +
           " prenotazioni selezionate?\n\nSaranno reimportate alla prossima sincronizzazione "
           "Lodgify.";
}

Notice lodgify_restore_selected(Store& s, const std::vector<std::string>& external_ids) {
    if (external_ids.empty()) return {Notice::Kind::warning, RESTORE_TITLE, RESTORE_NONE_SELECTED};
    for (const std::string& id : external_ids)
        s.run("DELETE FROM lodgify_ignored_bookings WHERE external_id = ?", {id});
    lodgify_log(s, "OK",
                external_ids.size() == 1 ? std::string("Ripristinata 1 prenotazione ignorata.")
                                         : "Ripristinate " + std::to_string(external_ids.size()) +
                                               " prenotazioni ignorate.");
    return {Notice::Kind::information, RESTORE_TITLE,
            "Prenotazioni ripristinate.\nPremi Sincronizza prenotazioni per reimportarle."};
}

std::string lodgify_restore_all_question(std::size_t count) {
    if (count == 1) return "Ripristinare la prenotazione ignorata?";
    return "Ripristinare tutte le " + std::to_string(count) + " prenotazioni ignorate?";
}

std::size_t lodgify_restore_all(Store& s) {
    auto n = static_cast<std::size_t>(
        s.one("SELECT count(*) FROM lodgify_ignored_bookings")->at(0).as_int());
    if (n == 0) return 0;
    s.run("DELETE FROM lodgify_ignored_bookings");
    lodgify_log(s, "OK", "Ripristinate tutte le " + std::to_string(n) + " prenotazioni ignorate.");
    return n;
}

}  // namespace rr
