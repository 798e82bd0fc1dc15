// The Alloggiati Web duty: the file of the day's arrivals in the portal's
// fixed layout, the arrivals still to report with their deadlines, and the
// record of their sending.
//
// The reporting rule: every guest within 24 hours of arrival, within 6 hours
// for a stay of at most 24 hours (art. 109 TULPS, R.D. 773/1931; D.M.
// Interno 7/1/2013 and 16/9/2021). The portal takes a file of the arrivals of
// today and of the day before only.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/dates.h"

namespace rr {

class Store;

// One field of a line of the file, left-aligned and padded with blanks.
struct AlloggiatiField {
    const char* name;
    std::size_t width;
};
// The record ("tracciato record") of one guest, 168 characters; the
// apartment's id (6) follows for an apartment that has one.
const std::array<AlloggiatiField, 14>& alloggiati_layout();
inline constexpr AlloggiatiField ALLOGGIATI_APARTMENT_FIELD{"ID appartamento", 6};
inline constexpr std::size_t ALLOGGIATI_MAX_CARDS = 1000;
inline constexpr int ALLOGGIATI_MAX_NIGHTS = 30;
inline constexpr const char* ALLOGGIATI_DAY_WARNING =
    "Il portale accetta solo gli arrivi di oggi e di ieri.";

struct AlloggiatiFile {
    std::string text;                    // lines joined by CR LF, none after the last
    std::int64_t cards = 0;              // lines
    std::vector<std::int64_t> bookings;  // in file order
};

// The file of the arrivals of that date (bookings not cancelled, of the
// apartment when given) whose cards are not all sent: apartments by name,
// then bookings by id, each booking's cards in position order. A refusal is
// the first problem found: "Prenotazione 1234, ospite 2: manca
// Cittadinanza.", naming the booking and the guest's position only.
std::variant<AlloggiatiFile, std::string> alloggiati_file(Store& s, const Date& arrival,
                                                          std::optional<std::int64_t> property_id);

// "alloggiati_YYYY-MM-DD.txt".
std::string alloggiati_file_name(const Date& arrival);

struct AlloggiatiDue {
    std::int64_t booking = 0;
    std::string property;
    Date checkin;
    std::int64_t guests = 0;  // the booking's guest count
    Date deadline;
    bool six_hours = false;  // a one-night stay: within 6 hours of arrival
    bool overdue = false;    // the deadline's day is past
    bool operator==(const AlloggiatiDue&) const = default;
};
inline constexpr int ALLOGGIATI_DUE_DAYS = 7;

// The bookings not cancelled with check-in from ALLOGGIATI_DUE_DAYS days
// before today to today whose cards are not all sent (a booking with no card
// yet among them), by check-in, then id.
std::vector<AlloggiatiDue> alloggiati_due(Store& s, const Date& today);
// The banner above the bookings list; empty when nothing is due.
inline constexpr const char* ALLOGGIATI_DUE_TITLE = "Da inviare alla Questura";
inline constexpr std::size_t ALLOGGIATI_BANNER_LINES = 3;
std::string alloggiati_due_text(const std::vector<AlloggiatiDue>& due);

// The bookings of the arrivals of that date (not cancelled, of the apartment
// when given), by apartment name then id.
std::vector<std::int64_t> alloggiati_arrivals(Store& s, const Date& arrival,
                                              std::optional<std::int64_t> property_id);
// "8.123": thousands grouped by full stops, as Italian texts write them.
std::string grouped_count(std::int64_t n);

// "Tabelle importate il 01/03/2026 14:05: Luoghi 8.123, ..." or that none
// is imported yet.
std::string alloggiati_tables_status(Store& s);

// The check-in days of the arrivals still to report, oldest first.
std::vector<Date> alloggiati_due_days(const std::vector<AlloggiatiDue>& due);
std::string alloggiati_day_text(const Date& d);  // "01/08/2026"

// "Schedine segnate come inviate: N".
std::string alloggiati_sent_text(std::int64_t cards);

}  // namespace rr
