// The guests of a booking as the police register needs them: roles, the
// checks the booking form and the guest import share, the code tables of the
// Alloggiati Web portal, and the reading and writing of the cards, whose
// identities are sealed with the program's key (store/protect.h) and opened
// only here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/dates.h"

namespace rr {

class Store;

// Tipi_Alloggiato of the portal.
inline constexpr int ROLE_SINGLE = 16;
inline constexpr int ROLE_FAMILY_HEAD = 17;
inline constexpr int ROLE_GROUP_HEAD = 18;
inline constexpr int ROLE_FAMILY_MEMBER = 19;
inline constexpr int ROLE_GROUP_MEMBER = 20;

struct GuestRole {
    int code;
    const char* name;  // "Ospite singolo"...
};
const std::array<GuestRole, 5>& guest_roles();
// The role's name; empty for an unknown code.
std::string guest_role_name(int code);
// "16".."20" or the role's name (any letter case, accents ignored).
std::optional<int> guest_role_of(std::string_view text);
bool role_is_head(int role);  // 16, 17, 18: the roles with a document

// The state code of Italy in the Luoghi table: a birth there names its comune.
inline constexpr const char* ITALY_STATE_CODE = "100000100";
// The province the Luoghi table gives to states.
inline constexpr const char* STATE_PROVINCE = "ES";

// The fields of a card, in the order of the form and of the checks.
enum class GuestField {
    role,
    surname,
    first_name,
    sex,
    birth_date,
    birth_state,
    birth_comune,
    birth_province,
    citizenship,
    document_type,
    document_number,
    document_place,
    residence_state,
    residence_comune
};
inline constexpr std::size_t GUEST_FIELDS = 14;
// "Ruolo", "Cognome", "Nome"... as the form, the messages and the guest
// file's headers name them.
const char* guest_field_label(GuestField f);

struct Guest {
    std::int64_t position = 0;  // 1, 2... in the booking
    int role = ROLE_SINGLE;
    std::string surname, first_name;
    int sex = 0;             // 1 male, 2 female, 0 not given
    std::string birth_date;  // YYYY-MM-DD
    std::string birth_comune, birth_province, birth_state, citizenship;
    std::string document_type, document_number, document_place;
    std::string residence_state, residence_comune;
    std::string sent_at;  // empty until sent
    // Erased after sending (the document) or after the retention months
    // (both): what was erased is no longer asked for.
    bool identity_erased = false, document_erased = false;
    // Stored sealed, but this computer's key cannot open it (the key lost or
    // replaced): the fields read empty and the card must not be written over.
    bool unreadable = false;
    bool operator==(const Guest&) const = default;
};

inline constexpr const char* GUESTS_UNREADABLE =
    "Alcune schede degli ospiti di questa prenotazione non possono essere aperte con la chiave "
    "di questo computer: non sono state modificate. Inserisci di nuovo i loro dati o "
    "rimuovile.";

struct AlloggiatiPlace {
    std::string code, name, province;
    std::optional<Date> ends;  // DataFineVal: suppressed after that day
};

// The code tables as stored, for the checks and the completion.
class AlloggiatiCodes {
  public:
    static AlloggiatiCodes load(Store& s);
    const AlloggiatiPlace* place(std::string_view code) const;
    bool is_state(std::string_view code) const;
    bool is_comune(std::string_view code) const;
    bool has_document_type(std::string_view code) const;
    const std::vector<AlloggiatiPlace>& places() const { return places_; }
    const std::vector<std::pair<std::string, std::string>>& document_types() const {
        return documents_;
    }
    // Places whose name matches (case and accents ignored); states only, or
    // comuni only, narrowed to a province when one is given.
    std::vector<const AlloggiatiPlace*> named(std::string_view name, bool states,
                                              std::string_view province = {}) const;
    // A document type by code or by name.
    std::optional<std::string> document_type_of(std::string_view text) const;
    bool empty() const { return places_.empty(); }

    // For tests and the importers.
    void add_place(AlloggiatiPlace p);
    void add_document_type(std::string code, std::string name);

  private:
    std::vector<AlloggiatiPlace> places_;
    std::unordered_map<std::string, std::size_t> by_code_;
    std::unordered_multimap<std::string, std::size_t> by_name_;
    std::vector<std::pair<std::string, std::string>> documents_;
};

// Lower case, accents and other marks dropped, runs of blanks made one: the
// form in which names of places are compared.
std::string folded_name(std::string_view text);

// Text as the portal takes it: upper case A to Z, digits, blank, apostrophe,
// hyphen and full stop. Latin letters lose their marks (NFKD) and the letters
// without a decomposition are spelled as ICAO Doc 9303 Part 3, section 6
// (transliteration of Latin characters in machine-readable travel documents)
// spells them: ß SS, Æ AE, Œ OE, Ø OE, Þ TH, Ð Đ D, Ł L, Ŋ N, ı I. Typographic
// quotes become the apostrophe, other punctuation a blank. Nothing when the
// text holds a letter of another script.
std::optional<std::string> portal_text(std::string_view text);

struct GuestProblem {
    std::int64_t position = 0;
    std::string reason;  // "manca Cittadinanza."
    bool operator==(const GuestProblem&) const = default;
};
// "Ospite 2: manca Cittadinanza."
std::string guest_problem_text(const GuestProblem& p);

// The checks before a booking's guests are saved, the same for the form and
// the import: one head (16 alone, or 17/18 followed by their 19/20 members),
// no member without its head, complete cards, codes found in the tables, no
// birth after the arrival, texts the portal takes and that fit its fields.
// Messages name the guest by position, never by a value of the card.
std::optional<GuestProblem> check_guests(const std::vector<Guest>& guests,
                                         const std::optional<Date>& arrival,
                                         const AlloggiatiCodes& codes);

// The booking's guests in position order, opened.
std::vector<Guest> read_guests(Store& s, std::int64_t booking_id);
// How many cards the booking has.
std::int64_t guest_count(Store& s, std::int64_t booking_id);
// Replaces the booking's guests in one commit; positions become 1, 2...
// in the order given. Erased parts stay erased.
void save_guests(Store& s, std::int64_t booking_id, const std::vector<Guest>& guests);
// A card that could not be opened, given back with its fields as read
// (empty): saving it would replace the sealed card by nothing.
bool writes_over_unreadable(const std::vector<Guest>& guests);
// Inside the caller's transaction. Throws std::runtime_error with
// GUESTS_UNREADABLE, writing nothing, when writes_over_unreadable.
void write_guests(Store& s, std::int64_t booking_id, const std::vector<Guest>& guests);

// Records the time of sending of every card of the bookings not yet sent and
// erases its document's fields (the decree asks to destroy the data sent);
// gives the cards marked. One commit.
std::int64_t mark_guests_sent(Store& s, const std::vector<std::int64_t>& booking_ids);

// "*****123": the number hidden but its last three characters.
std::string masked_document(std::string_view number);

}  // namespace rr
