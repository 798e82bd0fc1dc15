// The expense form without its widgets: reading and checking the typed texts,
// the dates of a repeated entry, the writes of add, edit and delete, and the
// texts that the expenses tab shows.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/dates.h"
#include "model/form_guards.h"
#include "model/notice.h"
#include "model/snapshot.h"

namespace rr {

class Store;

inline constexpr const char* EXPENSES_TITLE = "Spese";
inline constexpr const char* EDIT_EXPENSE_TITLE = "Modifica spesa";
inline constexpr const char* REPEAT_TITLE = "Ripetizione spesa";
inline constexpr const char* DELETE_EXPENSE_TITLE = "Elimina";
inline constexpr const char* DELETE_EXPENSE_QUESTION = "Eliminare spesa?";

inline constexpr const char* OWNER_LABEL = "Proprietario";
inline constexpr const char* PM_LABEL = "Property Manager";
inline constexpr const char* DEFAULT_CATEGORY = "Manutenzione";

inline constexpr const char* SELECT_EXPENSE_TEXT = "Seleziona una spesa da modificare.";

inline constexpr const char* NO_REPEAT_LABEL = "Nessuna ripetizione";
inline constexpr const char* EDIT_SINGLE_LABEL = "Modifica singola spesa selezionata";

// The six fields of the form as typed; `property` is the "Immobile" choice
// and `charged` the label of "A carico di".
struct ExpenseFormTexts {
    std::string property;
    std::string date;
    std::string category = DEFAULT_CATEGORY;
    std::string description;
    std::string amount;
    std::string charged = OWNER_LABEL;
    bool operator==(const ExpenseFormTexts&) const = default;
};

// The form after "Annulla modifica" or a save: today's date.
ExpenseFormTexts default_expense_form(const Date& today);

// "pm" in any letter case is the property manager; anything else the owner.
bool charged_to_pm(std::string_view charged_to);
const char* charged_label(std::string_view charged_to);

// "2025-02" for February 2025.
std::string month_key(int year, int month);
// The year and month of a key; none when it is not one.
std::optional<std::pair<int, int>> read_month_key(std::string_view key);
// "Ripetizione impostata su 2 mesi: 02/2025, 04/2025".
std::string repeat_label(const std::vector<std::string>& keys);

// What the month dialog shows when it opens: the year of the base date (the
// date field, or today when it does not read) and the ticked months.
struct MonthChoice {
    std::string year;
    std::array<bool, 12> ticked{};
};
MonthChoice month_dialog_start(std::string_view date_field,
                               const std::vector<std::string>& repeat_months, const Date& today);

// "Conferma": the ticked months as keys of the typed year, in calendar order,
// or the warning to show over the dialog.
std::variant<std::vector<std::string>, Notice> confirm_months(const MonthChoice& c);

// The dates to write, year-month-day, ascending and without repeats: the date
// field alone, or its day in each chosen month (the month's last day when the
// month is shorter). Empty when the date field does not read as a date.
std::vector<std::string> expense_dates(std::string_view date_field,
                                       const std::vector<std::string>& repeat_months);

// What add and edit write.
struct ExpenseEntry {
    std::optional<std::int64_t> property_id;  // none: a general expense
    std::vector<std::string> dates;
    std::string category;
    std::string description;
    double amount = 0;
    std::string charged_to;  // "owner" or "pm"
};

// Checks the form; property_id is the id of the "Immobile" choice, none for
// "Spesa generale" or a name that is not an apartment.
std::variant<ExpenseEntry, Notice> read_expense_form(const ExpenseFormTexts& f,
                                                     std::optional<std::int64_t> property_id,
                                                     const std::vector<std::string>& repeat_months);

struct ExpenseSaveOutcome {
    bool saved = false;        // done: clear the form and refresh every tab
    bool redraw_list = false;  // not done, but the list may have changed
    Notice notice;
};

// "Aggiungi spesa" / "Salva modifica": checks the form, then adds one expense
// per date in one transaction, or (edit_id set) rewrites the edited expense
// and adds the other dates that are not there yet, also in one transaction.
ExpenseSaveOutcome save_expense(Store& s, const ExpenseFormTexts& f,
                                std::optional<std::int64_t> property_id,
                                const std::vector<std::string>& repeat_months,
                                std::optional<std::int64_t> edit_id);

// The months of apartments that saving the form would touch (each date it
// writes, and the edited expense's own), for the closed-month question; none
// when the form does not read (save_expense then says why).
std::vector<MonthTouched> expense_save_touches(Store& s, const ExpenseFormTexts& f,
                                               std::optional<std::int64_t> property_id,
                                               const std::vector<std::string>& repeat_months,
                                               std::optional<std::int64_t> edit_id);
std::vector<MonthTouched> expense_delete_touches(Store& s, std::int64_t id);

// The stored expense as the form shows it for editing; none when it is gone.
std::optional<ExpenseFormTexts> expense_form_texts(Store& s, std::int64_t id);

// Deletes the expense, keeping it in the bin, in one commit.
void delete_expense(Store& s, std::int64_t id);

// The list's columns and the texts of one row.
struct ExpenseColumn {
    const char* key;
    const char* heading;
    int width;
};
inline constexpr std::size_t EXPENSE_COLUMNS = 7;
const std::array<ExpenseColumn, EXPENSE_COLUMNS>& expense_columns();
std::string expense_cell_text(const ExpenseRec& e, std::size_t column);
// The texts that decide the width of each column over the rows shown: the
// highest id, the largest amount, both labels of "A carico di" when both
// occur, and the few longest texts (by bytes) of the other columns.
std::array<std::vector<std::string>, EXPENSE_COLUMNS> expense_widest_texts(
    const std::vector<const ExpenseRec*>& rows, std::size_t per_text_column = 3);
// The columns of names and texts (apartment, category, description), which
// may be cut when room is short; the others are always shown whole.
bool expense_text_column(std::size_t col);

}  // namespace rr
