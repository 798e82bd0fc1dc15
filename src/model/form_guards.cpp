#include "model/form_guards.h"

#include <algorithm>
#include <cctype>

#include "base/dates.h"
#include "base/numbers.h"
#include "base/text.h"
#include "store/store.h"

namespace rr {

std::string invalid_amount_text(std::string_view field) {
    return std::string(INVALID_AMOUNT_TEXT) + "\nCampo: " + std::string(field);
}

std::string loaded_booking_title(std::int64_t id, std::string_view guest) {
    std::string t = "Prenotazione " + std::to_string(id);
    const std::string g = trim(guest);
    if (!g.empty()) t += " \xE2\x80\x94 " + g;
    return t;
}

std::string overwrite_booking_question(std::int64_t selected, std::string_view selected_guest,
                                       std::int64_t loaded) {
    std::string t = "Sovrascrivere la prenotazione " + std::to_string(selected);
    const std::string g = trim(selected_guest);
    if (!g.empty()) t += " (" + g + ")";
    return t + " con i dati caricati dalla prenotazione " + std::to_string(loaded) + "?";
}

std::string overwrite_expense_question(std::int64_t selected, std::int64_t loaded) {
    return "Sovrascrivere la spesa " + std::to_string(selected) +
           " con i dati caricati dalla spesa " + std::to_string(loaded) + "?";
}

std::vector<ClosedMonth> closed_months_touched(Store& s, const std::vector<MonthTouched>& places) {
    std::vector<ClosedMonth> out;
    for (const MonthTouched& p : places) {
        if (!p.property_id) continue;
        std::optional<Date> d = parse_date(trim(p.date));
        if (!d) continue;
        auto r = s.one(
            "SELECT coalesce(p.name, os.property_name) FROM owner_settlements os "
            "LEFT JOIN properties p ON p.id = os.property_id "
            "WHERE os.property_id = ? AND os.year = ? AND os.month = ?",
            {Value(static_cast<long long>(*p.property_id)), Value(static_cast<long long>(d->year)),
             Value(static_cast<long long>(d->month))});
        if (!r) continue;
        ClosedMonth m{*p.property_id, r->at(0).text(), d->year, d->month};
        if (std::find(out.begin(), out.end(), m) == out.end()) out.push_back(std::move(m));
    }
    return out;
}

namespace {

std::string month_of(const ClosedMonth& m) {
    std::string name = month_name(m.month);
    if (!name.empty())
        name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    return name + " " + std::to_string(m.year) + " di " + m.property;
}

}  // namespace

std::string closed_month_question(const std::vector<ClosedMonth>& months) {
    if (months.empty()) return {};
    std::string t = "La liquidazione di " + month_of(months.front());
    if (months.size() == 1) {
        t += " \xC3\xA8 gi\xC3\xA0 chiusa: ";
    } else {
        for (std::size_t i = 1; i < months.size(); ++i)
            t += (i + 1 == months.size() ? " e di " : ", di ") + month_of(months[i]);
        t += " sono gi\xC3\xA0 chiuse: ";
    }
    return t +
           "il rendiconto chiuso non cambia e la modifica conter\xC3\xA0 solo nelle cifre "
           "aggiornate.\n\nProcedere comunque?";
}

}  // namespace rr
