// The booking entry form without its widgets: reading and checking the typed
// texts, the guest composition rule, and the writes of add, edit and delete.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/value.h"

namespace rr {

class Store;

// The twelve fields of the form as typed; `property` is the selector's text.
struct BookingFormTexts {
    std::string property;
    std::string platform = "Booking";
    std::string guest;
    std::string checkin;
    std::string checkout;
    std::string adults_taxable = "1";
    std::string minors_taxable = "0";
    std::string minors_exempt = "0";
    std::string other_exempt = "0";
    std::string guests = "1";
    std::string gross;
    std::string extra = "0";
    // "Incasso": "Gestore" or "Portale" (model/rent_collection.h).
    std::string rent_collected = "Gestore";
    // "Imposta di soggiorno riscossa da": CITY_TAX_BY_MANAGER_TEXT or
    // CITY_TAX_BY_PORTAL_TEXT.
    std::string city_tax_by = "Gestore";

    bool operator==(const BookingFormTexts&) const = default;
};

inline constexpr const char* CITY_TAX_BY_LABEL = "Imposta di soggiorno riscossa da";
inline constexpr const char* CITY_TAX_BY_MANAGER_TEXT = "Gestore";
inline constexpr const char* CITY_TAX_BY_PORTAL_TEXT = "Portale";
// The choice shown for a stored word ('portal' or anything else) and back.
const char* city_tax_by_text(std::string_view stored);
const char* city_tax_by_word(std::string_view text);
// The choice a new booking of that platform starts with: the platform's
// default in the settings.
const char* default_city_tax_by(Store& s, std::string_view platform);

// The form as it is after "Pulisci campi": check-in is today's date.
BookingFormTexts default_booking_form();

struct Composition {
    std::int64_t adults_taxable = 0;
    std::int64_t minors_taxable = 0;
    std::int64_t minors_exempt = 0;
    std::int64_t other_exempt = 0;
    std::int64_t guests = 0;
    bool operator==(const Composition&) const = default;
};

// A count field: the whole part of the number, never below 0.
std::int64_t form_count(std::string_view text);

// guests is the sum of the four counts; when they are all 0 the total field
// (at least 1) stands for that many taxable adults.
Composition compose_guests(const BookingFormTexts& f);

enum class FormAction { add, edit };

// What add and edit write into the bookings row.
struct BookingEntry {
    std::int64_t property_id = 0;
    std::string platform;
    std::string guest;
    std::string checkin;
    std::string checkout;
    double gross = 0;
    double extra = 0;
    Composition comp;
    std::string rent_collected_by = "manager";  // the stored word of "Incasso"
    std::string city_tax_collected_by = "manager";
};

struct FormProblem {
    std::string title;
    std::string text;
    bool operator==(const FormProblem&) const = default;
};

// Checks the apartment, the dates and the amounts and reads the form. Adding takes the
// dates exactly as typed; editing trims them first. property_id is the id of
// the chosen apartment, absent when none is chosen or the name is unknown.
std::variant<BookingEntry, FormProblem> read_booking_form(const BookingFormTexts& f,
                                                          std::optional<std::int64_t> property_id,
                                                          FormAction action);

// The "Incasso" a new booking of that platform takes: the platform's default.
std::string rent_collected_for_platform(Store& s, std::string_view platform);

// external_id, trimmed, not empty: the booking came from a channel.
bool is_synchronised(const Row& booking);

std::optional<Row> read_booking(Store& s, std::int64_t id);

// Inserts a manual booking and gives its id.
std::int64_t insert_booking(Store& s, const BookingEntry& in);

// Writes the form over a stored booking; a synchronised one gets
// manual_override 1 so that later synchronisations keep these values.
void update_booking(Store& s, const Row& stored, const BookingEntry& in);

// The stored booking as the form shows it after a double click.
std::optional<BookingFormTexts> booking_form_texts(Store& s, std::int64_t id);

inline constexpr const char* LODGIFY_EDIT_TITLE = "Modifica prenotazione Lodgify";
inline constexpr const char* LODGIFY_EDIT_QUESTION =
    "Questa prenotazione proviene da Lodgify.\n\n"
    "Le modifiche verranno applicate SOLO a Varnolt Rorora Rovorez e non modificheranno "
    "Lodgify.\n\n"
    "I valori modificati saranno protetti e non verranno sovrascritti dalle sincronizzazioni "
    "successive.\n\n"
    "Procedere?";

// The bookings about to be deleted, in selection order, missing ids left out.
struct DeletePlan {
    std::vector<Row> rows;
    int synchronised = 0;
    int manual = 0;
};

DeletePlan plan_delete(Store& s, const std::vector<std::int64_t>& ids);
std::string delete_question(const DeletePlan& plan);

struct DeleteOutcome {
    int deleted = 0;
    int ignored = 0;
};

// Records each synchronised booking among the locally deleted ones, keeps
// its row in the bin and deletes it, in one commit per booking (a failure
// keeps the bookings deleted before it deleted).
DeleteOutcome delete_bookings(Store& s, const DeletePlan& plan);
std::string delete_log_text(const DeleteOutcome& o);
std::string delete_info_text(const DeleteOutcome& o);

}  // namespace rr
