#include "files/csv_headers.h"

#include <array>

namespace rr {

namespace {

using F = CsvField;
constexpr const char* AIRBNB = "Airbnb";
constexpr const char* BOOKING = "Booking.com";

// Where each group of names comes from:
//
// Airbnb, English, reservations list (Hosting > Reservations > Export): the
//   header row as the download writes it ("Confirmation code", "Status",
//   "Guest name", "Contact", "# of adults", "# of children", "# of infants",
//   "Start date", "End date", "# of nights", "Booked", "Listing",
//   "Earnings").
// Airbnb, English, transaction history (Earnings > Paid/Upcoming > Export
//   CSV): "Date, Type, Confirmation Code, Start Date, Nights, Currency,
//   Amount, Host Fee, Details" (support.jedeclaremonmeuble.com/kb/faq.php?id=1)
//   and "Guest, Start Date, End Date, Amount, Gross Earnings, Confirmation
//   Code" (support.faturasync.app/importing/airbnb-csv). "Date" there is
//   the payout's day, not the stay's, so it is not read.
// Airbnb, French, transaction history: "date, type, code de confirmation,
//   début, nuits, devise, montant, frais d'hôte, détails"
//   (support.jedeclaremonmeuble.com/kb/faq.php?id=1).
// Airbnb, Italian, reservations and earnings: "Codice di conferma", "Nome
//   dell'ospite", "Data di inizio", "Data di fine", "Guadagni", "Guadagni
//   lordi", as Italian hosts' downloads carry them; no public page lists
//   them, nor the Italian party-size columns, which are left out.
// Airbnb, German and Spanish: no published list of the localised headers
//   was found; none is written here (the preview's column choice reads them).
// Booking.com, English, extranet reservations list (Reservations > Download):
//   "Book number, Booked by, Guest name(s), Check-in, Check-out, Booked on,
//   Status, Persons, Adults, Children, Price, Commission %, Unit type"; the
//   fields are those the extranet shows for a reservation
//   (partner.booking.com/en-us/help/reservations/manage/
//   what-info-about-reservations-can-i-see-extranet).
// Booking.com, Italian, German, French and Spanish lists: no published form
//   was found; none is written here.
constexpr std::array<CsvExportHeader, 38> HEADERS = {{
    // Airbnb reservations, English.
    {F::id, AIRBNB, "en", "confirmation code"},
    {F::status, AIRBNB, "en", "status"},
    {F::guest, AIRBNB, "en", "guest name"},
    {F::adults, AIRBNB, "en", "# of adults"},
    {F::children, AIRBNB, "en", "# of children"},
    {F::infants, AIRBNB, "en", "# of infants"},
    {F::checkin, AIRBNB, "en", "start date"},
    {F::checkout, AIRBNB, "en", "end date"},
    {F::nights, AIRBNB, "en", "# of nights"},
    {F::apartment, AIRBNB, "en", "listing"},
    {F::gross, AIRBNB, "en", "earnings"},
    // Airbnb transaction history, English.
    {F::kind, AIRBNB, "en", "type"},
    {F::nights, AIRBNB, "en", "nights"},
    {F::guest, AIRBNB, "en", "guest"},
    {F::gross, AIRBNB, "en", "gross earnings"},
    {F::gross, AIRBNB, "en", "amount"},
    // Airbnb transaction history, French.
    {F::kind, AIRBNB, "fr", "type"},
    {F::id, AIRBNB, "fr", "code de confirmation"},
    {F::checkin, AIRBNB, "fr", "début"},
    {F::nights, AIRBNB, "fr", "nuits"},
    {F::gross, AIRBNB, "fr", "montant"},
    // Airbnb, Italian.
    {F::id, AIRBNB, "it", "codice di conferma"},
    {F::guest, AIRBNB, "it", "nome dell'ospite"},
    {F::checkin, AIRBNB, "it", "data di inizio"},
    {F::checkout, AIRBNB, "it", "data di fine"},
    {F::gross, AIRBNB, "it", "guadagni lordi"},
    {F::gross, AIRBNB, "it", "guadagni"},
    // Booking.com reservations list, English.
    {F::id, BOOKING, "en", "book number"},
    {F::guest, BOOKING, "en", "guest name(s)"},
    {F::guest, BOOKING, "en", "booked by"},
    {F::checkin, BOOKING, "en", "check-in"},
    {F::checkout, BOOKING, "en", "check-out"},
    {F::status, BOOKING, "en", "status"},
    {F::persons, BOOKING, "en", "persons"},
    {F::adults, BOOKING, "en", "adults"},
    {F::children, BOOKING, "en", "children"},
    {F::gross, BOOKING, "en", "price"},
    {F::apartment, BOOKING, "en", "unit type"},
}};

}  // namespace

std::span<const CsvExportHeader> csv_export_headers() { return HEADERS; }

}  // namespace rr
