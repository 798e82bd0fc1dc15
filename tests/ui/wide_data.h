// A database with the widest values the window must show: ids above 1,000,
// seven- and eight-digit amounts, 70-character apartment, owner and guest
// names, long descriptions and log messages of every level.
#pragma once

#include <string>
#include <vector>

#include "base/dates.h"
#include "channels/config.h"
#include "lodgify/client.h"
#include "lodgify/properties.h"
#include "store/store.h"

namespace rr::test {

inline std::string seventy(std::string s) {
    s.resize(70, '.');
    return s;
}

inline void fill_widest(Store& s) {
    const std::string year = std::to_string(today().year);
    const char* modes[] = {"percentage", "fixed_monthly", "fixed_booking",
                           "percentage_fixed_monthly", "percentage_fixed_booking"};
    const char* bases[] = {"gross_after_tax", "minus_platform", "minus_cedolare", "minus_both"};
    std::vector<Params> props, own, contracts, books, costs;
    for (int i = 0; i < 12; ++i) {
        const std::string n = std::to_string(1001 + i);
        props.push_back({1001 + i,
                         seventy("Residenza Storica sul Lungotevere degli Anguillara " + n +
                                 " interno 12 scala B"),
                         "Via della Conciliazione " + n,
                         seventy("Maria Antonietta " + n +
                                 " Bianchi Verdi della Rovere di Sant'Agata dei Goti"),
                         "Castiglione della Pescaia", "IT058120C2ABCDEFGH", "058120-CV-01234",
                         "Giovanni Battista Property Management", 12});
        own.push_back({1001 + i, 15, 20, 21, 40, modes[i % 5], bases[i % 4], 1500.0, 150.0});
        contracts.push_back({1001 + i,
                             seventy("Maria Antonietta " + n +
                                     " Bianchi Verdi della Rovere di Sant'Agata dei Goti"),
                             "BNCMNT80A41H501Z", "IT60X0542811101000000123456", 5 + i % 20,
                             "01/03/2025", "2027-02-28"});
    }
    for (int i = 0; i < 60; ++i) {
        const int m = 1 + i % 12;
        const std::string mm = (m < 10 ? "0" : "") + std::to_string(m);
        books.push_back({52000 + i, 1001 + i % 12, i % 3 ? "Booking.com" : "Airbnb",
                         seventy("Ospite Con Un Nome Decisamente Lungo E Un Cognome Doppio " +
                                 std::to_string(i)),
                         year + "-" + mm + "-03", year + "-" + mm + "-12",
                         i % 4 ? 1234567.89 + i : 23456789.5 + i, 4, 4});
    }
    for (int i = 0; i < 30; ++i) {
        const int m = 1 + i % 12;
        const std::string mm = (m < 10 ? "0" : "") + std::to_string(m);
        costs.push_back({4001 + i, i % 5 == 0 ? Value() : Value(1001 + i % 12),
                         year + "-" + mm + "-15", "Manutenzione straordinaria impianti",
                         "Sostituzione caldaia a condensazione e verifica dell'impianto "
                         "idraulico del bagno padronale " +
                             std::to_string(i),
                         i % 2 ? 1234567.89 + i : 12345678.9 + i, i % 3 ? "owner" : "pm"});
    }
    s.run_many(
        "INSERT INTO properties (id, name, address, owner, city, cin, cir, manager, beds)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        props);
    s.run_many(
        "INSERT INTO property_settings (property_id, platform, pm, cedolare, cleaning,"
        " pm_mode, pm_basis, pm_fixed_monthly, pm_fixed_booking)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        own);
    s.run_many(
        "INSERT INTO owner_contracts (property_id, owner_name, fiscal_code, iban, payment_day,"
        " start_date, end_date) VALUES (?, ?, ?, ?, ?, ?, ?)",
        contracts);
    s.run_many(
        "INSERT INTO bookings (id, property_id, platform, guest, checkin, checkout, gross,"
        " guests, adults_taxable) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        books);
    s.run_many(
        "INSERT INTO expenses (id, property_id, date, category, description, amount, charged_to)"
        " VALUES (?, ?, ?, ?, ?, ?, ?)",
        costs);
    lodgify_log(s, "ATTENZIONE",
                "Prenotazione 4815162342 saltata: l'immobile Lodgify 480100 non è associato a "
                "nessun appartamento di Rorora Rovorez; associalo e sincronizza di nuovo.");
    lodgify_log(s, "ERRORE",
                "Nessun endpoint Lodgify ha risposto.\n/v2/properties: HTTP 401: Unauthorized\n"
                "/v1/properties: HTTP 401: Unauthorized\n/properties: HTTP 404: Not Found");
    for (int i = 0; i < 12; ++i)
        lodgify_log(s, "OK", "Connessione riuscita tramite /v2/properties.");
    channel_log(s, "Smoobu", "ATTENZIONE",
                "Associa almeno un immobile Smoobu prima di sincronizzare le prenotazioni "
                "di questo account: nessuna prenotazione è stata importata.");
    channel_log(s, "Smoobu", "OK", "Sync Smoobu: 3 nuove, 1 aggiornate, 0 cancellate");
}

}  // namespace rr::test
