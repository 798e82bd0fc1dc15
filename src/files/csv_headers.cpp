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
// Booking.com, English, extranet reservations list (Reservations > Download):
//   "Book number, Booked by, Guest name(s), Check-in, Check-out, Booked on,
//   Status, Persons, Adults, Children, Price, Commission %, Unit type"; the
//   fields are those the extranet shows for a reservation
//   (partner.booking.com/en-us/help/reservations/manage/
//   what-info-about-reservations-can-i-see-extranet).
// Booking.com, the same list in the other languages, as the extranet's
//   download writes it (its columns in the English order); each group is
//   the header row quoted by independent code that reads these files:
//   Italian, "N° di prenotazione, Prenotato da, Nome ospite(i), Arrivo,
//     Partenza, Data di prenotazione, Stato, Camere/unità, Persone, Adulti,
//     Bambini, Età dei bambini, Prezzo, % commissione, Importo commissione,
//     Stato del pagamento, Dispositivo, Durata (notti), Data di
//     cancellazione" (the test fixture of an arrivals-report parser;
//     another importer's aliases and a city-tax tool's README list the same
//     names);
//   German, "Buchungsnummer, Gebucht von, Gästename(n), Anreise, Abreise,
//     Gebucht am, Status, Zimmer, Personen, Erwachsene, Kinder, Alter der
//     Kinder, Preis, Kommission %, Kommissionsbetrag, ..., Art der
//     Wohneinheit, Aufenthaltsdauer (Nächte), Stornierungsdatum" (a hotel
//     dashboard's Booking.com parser; "Gästename(n)" ends with a blank there);
//   French, "Numéro de réservation, Réservé par, Nom du client, Arrivée,
//     Départ, Réservé le, Statut, Hébergements, Personnes, Adultes, Enfants,
//     Âges des enfants, Tarif, % comm., Montant de la commission, ..., Type
//     d'hébergement, Durée (nuits), Date d'annulation" (a host tool's notes on
//     a downloaded statement, "Arrivée" and "Départ" followed by a no-break
//     space; an Odoo module's importer reads the same names);
//   Spanish, "Número de reserva, Reservado por, Nombre del cliente (o
//     clientes), Entrada, Salida, Estado, Personas, Adultos, Niños, Precio,
//     Comisión %, Importe de la comisión, Tipo de unidad, Duración (noches)"
//     (a rental manager's Booking.com importer).
//   Amounts read "208 EUR", "667.8 EUR"; statuses "ok", "cancelled_by_guest",
//   "cancelled_by_hotel", "no_show" in every language.
// Airbnb, German and Spanish: still no published list found (help centre,
//   community, public importers searched); the preview's column choice
//   reads them.
constexpr std::array<CsvExportHeader, 89> HEADERS = {{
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
    // Booking.com reservations list, Italian.
    {F::id, BOOKING, "it", "n° di prenotazione"},
    {F::guest, BOOKING, "it", "nome ospite(i)"},
    {F::guest, BOOKING, "it", "prenotato da"},
    {F::checkin, BOOKING, "it", "arrivo"},
    {F::checkout, BOOKING, "it", "partenza"},
    {F::status, BOOKING, "it", "stato"},
    {F::persons, BOOKING, "it", "persone"},
    {F::adults, BOOKING, "it", "adulti"},
    {F::children, BOOKING, "it", "bambini"},
    {F::ages, BOOKING, "it", "età dei bambini"},
    {F::gross, BOOKING, "it", "prezzo"},
    {F::nights, BOOKING, "it", "durata (notti)"},
    // German.
    {F::id, BOOKING, "de", "buchungsnummer"},
    {F::guest, BOOKING, "de", "gästename(n)"},
    {F::guest, BOOKING, "de", "gebucht von"},
    {F::checkin, BOOKING, "de", "anreise"},
    {F::checkout, BOOKING, "de", "abreise"},
    {F::status, BOOKING, "de", "status"},
    {F::persons, BOOKING, "de", "personen"},
    {F::adults, BOOKING, "de", "erwachsene"},
    {F::children, BOOKING, "de", "kinder"},
    {F::ages, BOOKING, "de", "alter der kinder"},
    {F::gross, BOOKING, "de", "preis"},
    {F::apartment, BOOKING, "de", "art der wohneinheit"},
    {F::nights, BOOKING, "de", "aufenthaltsdauer (nächte)"},
    // French.
    {F::id, BOOKING, "fr", "numéro de réservation"},
    {F::guest, BOOKING, "fr", "nom du client"},
    {F::guest, BOOKING, "fr", "réservé par"},
    {F::checkin, BOOKING, "fr", "arrivée"},
    {F::checkout, BOOKING, "fr", "départ"},
    {F::status, BOOKING, "fr", "statut"},
    {F::persons, BOOKING, "fr", "personnes"},
    {F::adults, BOOKING, "fr", "adultes"},
    {F::children, BOOKING, "fr", "enfants"},
    {F::ages, BOOKING, "fr", "âges des enfants"},
    {F::gross, BOOKING, "fr", "tarif"},
    {F::apartment, BOOKING, "fr", "type d'hébergement"},
    {F::nights, BOOKING, "fr", "durée (nuits)"},
    // Spanish.
    {F::id, BOOKING, "es", "número de reserva"},
    {F::guest, BOOKING, "es", "nombre del cliente (o clientes)"},
    {F::guest, BOOKING, "es", "nombre del cliente"},
    {F::guest, BOOKING, "es", "reservado por"},
    {F::checkin, BOOKING, "es", "entrada"},
    {F::checkout, BOOKING, "es", "salida"},
    {F::status, BOOKING, "es", "estado"},
    {F::persons, BOOKING, "es", "personas"},
    {F::adults, BOOKING, "es", "adultos"},
    {F::children, BOOKING, "es", "niños"},
    {F::gross, BOOKING, "es", "precio"},
    {F::apartment, BOOKING, "es", "tipo de unidad"},
    {F::nights, BOOKING, "es", "duración (noches)"},
}};

}  // namespace

std::span<const CsvExportHeader> csv_export_headers() { return HEADERS; }

}  // namespace rr
