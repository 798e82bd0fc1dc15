#include "model/shown_dates.h"

#include "model/settlements.h"

namespace rr {

std::string shown_day(const std::string& stored, const std::optional<Date>& read) {
    return read ? dmy(*read) : stored;
}

std::string unreadable_day_tip(const std::string& stored, const std::optional<Date>& read) {
    if (read) return {};
    if (stored.empty()) return "Data mancante: scrivila come gg/mm/aaaa.";
    return "Data non leggibile, salvata come \u00ab" + stored +
           "\u00bb: correggila come gg/mm/aaaa. Finch\u00e9 non \u00e8 corretta conta in ogni "
           "mese.";
}

}  // namespace rr
