// What the entry forms check and ask before a write that may not be what the
// user meant: an amount that does not read, a form loaded from one booking
// written over another, a change to a month already closed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rr {

class Store;

inline constexpr const char* INVALID_AMOUNT_TEXT =
    "Importo non valido: scrivi per esempio 1.200,50.";
// INVALID_AMOUNT_TEXT with the field's label after it.
std::string invalid_amount_text(std::string_view field);

// The line above the booking form while a stored booking is loaded in it:
// "Prenotazione 1234 — Giulia Rossi" (the id alone without a guest).
std::string loaded_booking_title(std::int64_t id, std::string_view guest);

// Asked (No by default) before "Modifica selezionata" writes the form loaded
// from one booking over another one that is selected.
std::string overwrite_booking_question(std::int64_t selected, std::string_view selected_guest,
                                       std::int64_t loaded);
// The same for expenses.
std::string overwrite_expense_question(std::int64_t selected, std::int64_t loaded);

// A closed month of an apartment that a write touches.
struct ClosedMonth {
    std::int64_t property_id = 0;
    std::string property;  // the apartment's name now, else as at closing
    int year = 0;
    int month = 0;
    bool operator==(const ClosedMonth&) const = default;
};

// A place a write touches: an apartment and a stored date (a booking's
// check-in, an expense's date), as stored or as typed.
struct MonthTouched {
    std::optional<std::int64_t> property_id;
    std::string date;
};

// The closed settlements among the months touched, once each, in the order
// given; a date that does not read touches no month.
std::vector<ClosedMonth> closed_months_touched(Store& s, const std::vector<MonthTouched>& places);

inline constexpr const char* CLOSED_MONTH_TITLE = "Mese già chiuso";
// "La liquidazione di marzo 2026 di Casa Blu è già chiusa: ..." for the first
// month, the others named after it; empty for none.
std::string closed_month_question(const std::vector<ClosedMonth>& months);

}  // namespace rr
