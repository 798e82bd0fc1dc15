// How a CSV file of bookings is read: its text encoding, its dialect and
// header, which column gives each field, the order of the parts of its dates
// and the form of its amounts. The guesses come from the file; the user may
// change each one. The preview and the import read every row with the same
// plan through csv_row, so what the preview shows is what gets stored.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/numbers.h"

namespace rr {

struct CsvDialect {
    char delimiter = ',';
    char quote = '"';
    bool skip_initial_space = false;  // blanks after a delimiter belong to no field
    bool operator==(const CsvDialect&) const = default;
};

// The platform of a row no column names, unless the file's shape or the
// user names another.
inline constexpr const char* CSV_PLATFORM = "CSV";
// The platforms offered for every row of a file with no platform column.
inline constexpr std::array<const char*, 4> CSV_PLATFORM_CHOICES = {CSV_PLATFORM, "Airbnb",
                                                                    "Booking.com", "Diretta"};

// One row as the import reads it.
struct CsvBooking {
    std::string apartment;          // as it stands in the file
    std::optional<std::string> id;  // nothing: the fallback identifier
    std::string checkin, checkout;  // as stored
    std::string guest;
    std::string platform = CSV_PLATFORM;
    double gross = 0;
    // With no amount column gross is 0; an empty amount cell leaves gross 0
    // and is told apart; one that does not read as a finite number in the
    // plan's number form is a row not to store.
    enum class Amount : std::uint8_t { no_column, read, empty, unreadable };
    Amount amount = Amount::no_column;
    std::string status;
    // The party as the file gives it; nothing where it has no such column
    // or an unreadable cell.
    std::optional<std::int64_t> adults, children, infants, persons;
    std::vector<std::int64_t> children_ages;  // where the file lists them
    std::optional<std::int64_t> nights;
    std::string kind;  // the row's type in an earnings export
};

enum class CsvField : std::uint8_t {
    apartment,
    id,
    checkin,
    checkout,
    guest,
    platform,
    gross,
    status,
    adults,
    children,
    infants,
    persons,
    ages,    // the children's ages, "5, 8"
    nights,  // the check-out of a row that gives none
    kind     // the row's type: a reservation, a payout...
};
inline constexpr std::size_t CSV_FIELDS = 15;
inline constexpr std::array<CsvField, CSV_FIELDS> CSV_FIELD_LIST = {
    CsvField::apartment, CsvField::id,       CsvField::checkin, CsvField::checkout,
    CsvField::guest,     CsvField::platform, CsvField::gross,   CsvField::status,
    CsvField::adults,    CsvField::children, CsvField::infants, CsvField::persons,
    CsvField::ages,      CsvField::nights,   CsvField::kind};
// The fields of the party's size.
inline constexpr std::array<CsvField, 4> CSV_PARTY_FIELDS = {CsvField::adults, CsvField::children,
                                                             CsvField::infants, CsvField::persons};
// "apartment", "id", "checkin"... as the command line names them.
const char* csv_field_key(CsvField f);
std::optional<CsvField> csv_field_of_key(std::string_view key);
// "Immobile", "Codice", "Check-in"... as the preview names them.
const char* csv_field_label(CsvField f);

enum class DateOrder : std::uint8_t { dmy, mdy, ymd };
inline constexpr std::array<DateOrder, 3> DATE_ORDERS = {DateOrder::dmy, DateOrder::mdy,
                                                         DateOrder::ymd};
const char* date_order_key(DateOrder o);  // "dmy", "mdy", "ymd"
std::optional<DateOrder> date_order_of_key(std::string_view key);
const char* date_order_label(DateOrder o);  // "giorno/mese/anno"...

const char* number_form_key(NumberForm f);  // "it", "en"
std::optional<NumberForm> number_form_of_key(std::string_view key);
const char* number_form_label(NumberForm f);  // "1.234,50", "1,234.50"

// UTF-16 is told by its byte-order mark alone (Excel's "Testo Unicode").
enum class TextEncoding : std::uint8_t { utf8, windows1252, utf16le, utf16be };
inline constexpr std::array<TextEncoding, 4> TEXT_ENCODINGS = {
    TextEncoding::utf8, TextEncoding::windows1252, TextEncoding::utf16le, TextEncoding::utf16be};
// "utf-8", "windows-1252", "utf-16le", "utf-16be"
const char* text_encoding_key(TextEncoding e);
std::optional<TextEncoding> text_encoding_of_key(std::string_view key);
const char* text_encoding_label(TextEncoding e);  // "UTF-8", "Windows-1252", "UTF-16 LE"...

// The label of a field with no column in the preview's choices.
inline constexpr const char* CSV_NO_COLUMN = "(nessuna)";

// Windows-1252 bytes as UTF-8 text; the five bytes the code page leaves
// undefined become the control characters of the same number, as browsers
// read them.
std::string windows1252_to_utf8(std::string_view bytes);

// A date of the file as it is stored: three numbers split by "/", "-" or ".",
// with any time after a blank or a "T" left out, read in the given order (a
// four-digit first part is always a year; a two-digit year is of the 2000s)
// and written year-month-day. Anything else is read as before, through
// source_date_text: a form parse_date does not read is kept as its first ten
// characters.
std::string csv_date(std::string_view value, DateOrder order);

// An amount of the file: currency signs and three-letter codes ("EUR")
// left out, blanks too. Where both "," and "." appear the last one is the decimal
// separator; a separator that repeats groups thousands; a single one is a
// decimal separator unless three digits follow it, where the form decides
// ("1.234" is 1234 in the Italian form). Unreadable text gives 0, as num.
double csv_amount(std::string_view text, NumberForm form);

// A status that cancels the booking: the channel synchronisation's words,
// "annul" (Italian "annullata", the French export's "Annulée par le
// voyageur") and "storn" ("stornata", German "storniert"), in any letter
// case.
bool csv_is_cancelled(std::string_view status);

// What the values of one column say about the date order and number form.
struct CsvColumnEvidence {
    std::int64_t day_first = 0;    // a first part above 12
    std::int64_t month_first = 0;  // a second part above 12
    std::int64_t year_first = 0;   // four digits first
    std::int64_t year_last = 0;    // a date with its year last
    std::int64_t italian = 0;      // "1.234,50", "120,50", "1.234.567"
    std::int64_t english = 0;      // "1,234.50", "120.50", "1,234,567"
    void add(std::string_view value);
};

struct CsvPlan {
    std::string file_name;  // without its folder: the fallback identifiers'
    TextEncoding encoding = TextEncoding::utf8;
    CsvDialect dialect;
    std::vector<std::string> header;          // as written, trimmed
    std::vector<CsvColumnEvidence> evidence;  // one per column of the header
    // Per field the columns read, the first non-empty one giving the value;
    // empty: the field has no column.
    std::array<std::vector<std::size_t>, CSV_FIELDS> columns;
    DateOrder date_order = DateOrder::dmy;
    NumberForm number_form = NumberForm::it;
    // Set by the user: a later change of the columns guesses no more.
    bool date_order_chosen = false, number_form_chosen = false;
    // With no apartment column: the apartment of every row.
    std::string property;
    // With no platform column: the platform of every row (blank: CSV_PLATFORM).
    std::string platform = CSV_PLATFORM;
    std::int64_t rows = 0;  // records after the header
    // Why the file cannot be imported as it is (a quote that never closes):
    // the preview shows it, and the import writes nothing.
    std::optional<std::string> error;

    std::vector<std::size_t>& of(CsvField f) { return columns[static_cast<std::size_t>(f)]; }
    const std::vector<std::size_t>& of(CsvField f) const {
        return columns[static_cast<std::size_t>(f)];
    }
};

// The columns of each field by the names the program knows: today's names
// first, then those of the platforms' exports in every language of their
// table (files/csv_headers.h); a name given to several columns stands
// for the last of them.
std::array<std::vector<std::size_t>, CSV_FIELDS> csv_guess_columns(
    const std::vector<std::string>& header);
// The platform whose export the header is shaped as, in any language of the
// table: its identifier's column and three more of its fields;
// CSV_PLATFORM otherwise.
std::string csv_guess_platform(const std::vector<std::string>& header);
// The guesses from the values of the columns the plan reads: a first part
// above 12 gives day/month/year, a second part above 12 month/day/year, four
// digits first year-month-day; otherwise, or when they disagree,
// day/month/year. The number form is the one more values show; Italian when
// open.
DateOrder csv_guess_date_order(const CsvPlan& plan);
NumberForm csv_guess_number_form(const CsvPlan& plan);
// After a change of the columns: the guesses the user has not overridden
// are made again.
void csv_reguess(CsvPlan& plan);
// One column for the field by its header name (trimmed, any letter case; the
// last column of that name), or none for an empty name. False when the file
// has no such column.
bool csv_set_column(CsvPlan& plan, CsvField field, std::string_view header);

// One row as the plan reads it: apartment, identifier, dates, guest,
// platform and amount as they will be stored, and the status. With no
// platform column the platform is the plan's; a column's empty cell is
// CSV_PLATFORM.
CsvBooking csv_row(const CsvPlan& plan, const std::vector<std::string>& row);

}  // namespace rr
