// The iCalendar reader of the calendar imports, over libical: a file or a
// feed is read event by event with its time zones, so that memory stays
// bounded whatever its length. Dates are the local dates in Italy.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/dates.h"
#include "files/file_import.h"
#include "sources/stay_codes.h"

namespace rr {

inline constexpr const char* ICAL_TITLE = FEED_SOURCE;
inline constexpr const char* ICAL_NO_PROPERTY = "Crea prima almeno un immobile.";
inline constexpr const char* ICAL_DEFAULT_GUEST = "Prenotazione iCal";
inline constexpr const char* ICAL_BLOCK_GUEST = "Blocco iCal";
inline constexpr const char* ICAL_NUL =
    "Il file contiene caratteri nulli: non è un file iCalendar.";
// The stretch a recurring event is expanded over, around today.
inline constexpr int ICAL_YEARS_BACK = 10;
inline constexpr int ICAL_YEARS_AHEAD = 2;
// Steps of one recurrence rule at most: a rule by the second stays cheap.
inline constexpr std::size_t ICAL_RULE_STEPS = 100000;
// One calendar's bounds, recurrences expanded: past either it is refused
// whole, so that a feed of repeats cannot fill the database or run for hours.
inline constexpr std::size_t ICAL_MAX_EVENTS = 20000;
inline constexpr int ICAL_MAX_SECONDS = 10;
inline constexpr const char* ICAL_TOO_MANY = "Il calendario supera 20.000 eventi: non importato.";
inline constexpr const char* ICAL_TOO_SLOW =
    "Il calendario supera 10 secondi di lettura: non importato.";

struct IcalEvent {
    // The event's UID; "UID@YYYYMMDD" (its check-in) for an occurrence of a
    // recurring event; empty: the import gives the fallback identifier.
    std::string uid;
    std::string checkin, checkout;  // ISO dates, empty when unreadable
    std::string guest;              // through ical_guest
    // An occurrence given again on its own (RECURRENCE-ID): it replaces the
    // one of its rule.
    bool replaces = false;
    // For an occurrence: the UID of its recurring event.
    std::string series{};
    // The platform's confirmation code the event carries, empty for none.
    std::string code{};
};

// Airbnb's confirmation code ("HM" and eight capitals or digits) in text
// such as the event's DESCRIPTION, whose "Reservation URL" ends with it
// (".../hosting/reservations/details/HMABCD1234"); empty when none. The
// other platforms' feeds carry no code of their stays.
std::string ical_stay_code(std::string_view text);

// The guest of an event: its summary without the feeds' prefixes
// ("Reserved - ", "Reserved: ", "Not available - "), "Blocco iCal" for the
// block words of the platforms, "Prenotazione iCal" for "Reserved" and for
// no summary.
std::string ical_guest(std::string_view summary);

// The events of iCalendar text fed piece by piece, each handed on as it
// completes: folded lines joined, escaped text read, DATE and DATE-TIME
// values (UTC or with a TZID, also one the file defines in a VTIMEZONE) as
// local dates in Italy, DURATION in place of DTEND, recurring events
// expanded from ICAL_YEARS_BACK years before today to ICAL_YEARS_AHEAD
// after (EXDATE honoured), cancelled events left out. A line keeps its
// first 4 * FILE_FIELD_CHARS + 64 bytes, UID and SUMMARY their first
// FILE_FIELD_CHARS characters; each cut counts in truncated().
class IcalReader {
  public:
    using Emit = std::function<void(const IcalEvent&)>;
    explicit IcalReader(Emit emit, std::optional<Date> today = std::nullopt);
    ~IcalReader();
    IcalReader(const IcalReader&) = delete;
    IcalReader& operator=(const IcalReader&) = delete;

    void feed(std::string_view text);
    // The end of the text: an event left open is handed on as it stands.
    void finish();
    std::int64_t truncated() const;
    // A "BEGIN:VCALENDAR" line was met: the text is a calendar, not only
    // loose events.
    bool calendar() const;
    // A line was not UTF-8 (it was read with its faults replaced).
    bool saw_non_utf8() const;
    // Every line read as Windows-1252, for a calendar that is not UTF-8.
    void read_as_windows1252(bool on);
    // Past this instant the reading throws ImportError(ICAL_TOO_SLOW).
    void set_deadline(std::chrono::steady_clock::time_point t);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Every event of the text, in file order. Throws ImportError for a NUL
// character.
std::vector<IcalEvent> ical_read(std::string_view bytes, std::optional<Date> today = std::nullopt);

}  // namespace rr
