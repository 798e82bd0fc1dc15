// The "Ospiti" section of the booking form without its widgets: a card's
// fields as typed, the places as completion offers them, and the save of a
// booking's guests after the checks the guest import shares.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "model/guests.h"

namespace rr {

class Store;

inline constexpr const char* GUESTS_TITLE = "Ospiti";

enum class PlaceKind { state, comune, any };

struct PlaceLookup {
    std::optional<std::string> code;  // found, or empty text for an empty field
    std::string problem;              // "Comune di nascita ambiguo: SAMONE (TO), SAMONE (TN)."
    bool ambiguous = false;
};
// A place by its code, by its name (case and accents ignored), or as the
// completion writes it ("SAMONE (TN)"); a province narrows a comune's name.
PlaceLookup find_place(const AlloggiatiCodes& codes, std::string_view text,
                       std::string_view province, PlaceKind kind, GuestField field);
// "ROMA (RM)" for a comune, "GERMANIA" for a state; the code itself when the
// tables do not hold it.
std::string place_text(const AlloggiatiCodes& codes, std::string_view code);
// The completion's choices: every place of the kind, by name; suppressed
// ones too (older births), after the others.
std::vector<std::string> place_choices(const AlloggiatiCodes& codes, PlaceKind kind);

// The card as typed: places in any form find_place reads, the date
// dd/mm/yyyy (or yyyy-mm-dd), sex "M" or "F", the role by its name, the
// document type by its name.
struct GuestFormTexts {
    std::string role = "Ospite singolo";
    std::string surname, first_name, sex, birth_date;
    std::string birth_state, birth_comune, citizenship;
    std::string document_type, document_number, document_place;
    std::string residence_state, residence_comune;
    bool operator==(const GuestFormTexts&) const = default;
};
// The card's texts; a place the section shows with its name.
GuestFormTexts guest_form_texts(const Guest& g, const AlloggiatiCodes& codes);
// The card the texts stand for, or the reason they do not (no guest value
// in it). erased parts of the card edited stay erased.
std::variant<Guest, std::string> read_guest_form(const GuestFormTexts& f,
                                                 const AlloggiatiCodes& codes,
                                                 const Guest* edited = nullptr);

// "Ospiti inseriti: 2 su 4 della prenotazione." while they differ, else empty.
std::string guest_count_text(std::size_t entered, std::int64_t booking_guests);

// The checks, then the save of the booking's guests: the problem's text
// ("Ospite 2: manca Cittadinanza.") or nothing when saved.
std::optional<std::string> save_booking_guests(Store& s, std::int64_t booking_id,
                                               const std::vector<Guest>& guests);

// The booking the section is for: "Ospiti - Prenotazione 12 - Casa - arrivo
// 01/08/2026" and its guest count; nothing when it is not stored.
struct GuestsBooking {
    std::string heading;
    std::int64_t guests = 0;
};
std::optional<GuestsBooking> guests_booking(Store& s, std::int64_t booking_id);

// The list row of a card: position, role, surname, first name, birth date
// (dd/mm/yyyy), sent.
inline constexpr std::size_t GUEST_LIST_COLUMNS = 6;
const std::array<const char*, GUEST_LIST_COLUMNS>& guest_list_headers();
std::array<std::string, GUEST_LIST_COLUMNS> guest_list_texts(const Guest& g);

}  // namespace rr
