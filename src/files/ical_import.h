// Calendars into bookings: an iCalendar file, an address read once, and the
// saved feeds of each apartment. A calendar read again is the truth for what
// it imported before: its events are inserted, changed ones updated, and
// those no longer in it removed over the stretch the new version covers
// (ical_removal_cutoff); an event edited by hand is never touched.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/dates.h"
#include "files/file_import.h"
#include "files/ical.h"

namespace rr {

class Store;

inline constexpr const char* ICAL_BAD_ADDRESS = "Indirizzo del calendario non valido: usa https://";
inline constexpr const char* ICAL_NOT_CALENDAR =
    "La risposta non è un calendario iCalendar (manca BEGIN:VCALENDAR).";
inline constexpr const char* ICAL_NOT_A_FILE_CALENDAR =
    "Il file non è un calendario iCalendar: nessun BEGIN:VCALENDAR né BEGIN:VEVENT.";
inline constexpr const char* ICAL_NO_FEEDS = "Nessun calendario iCal salvato.";
// A valid calendar with no event where the earlier read had stays to come:
// nothing is removed, and the read does not count as done.
inline constexpr const char* ICAL_EMPTY =
    "Il calendario non contiene eventi: nessuna prenotazione rimossa.";

// The address as it is fetched: "webcal://…" as "https://…", blanks around
// dropped; any other text as it is.
std::string ical_https_address(std::string_view address);
// An http(s):// or webcal:// address rather than a file name.
bool ical_is_address(std::string_view text);
// "Il calendario è stato spostato (HTTP 302 verso https://…/nuovo?…):
// indirizzo non seguito." (the query of the new address left out).
std::string ical_moved_text(long status, std::string_view location);

// "Eventi importati: {count}".
std::string ical_import_text(std::int64_t count);

// The identity a calendar's bookings carry (bookings.ical_feed): for an
// address a digest of it (an address may hold a private token), for a file
// its base name.
std::string ical_feed_key_of_address(std::string_view address);
std::string ical_feed_key_of_file(const std::filesystem::path& file);

// The day after which an event of the earlier version that the new one no
// longer holds is removed: the earlier of today and the new version's first
// check-in (today when it holds none).
std::string ical_removal_cutoff(const std::optional<std::string>& first_checkin, const Date& today);

// The iCalendar import of one file into the apartment named apartment (the
// dialog's choice). Failures become the error box "iCal", and the bookings
// written before a failure stay; nothing is removed then. With no apartment
// at all: the warning "Crea prima almeno un immobile.".
FileImportResult channel_import_ical(Store& s, const std::filesystem::path& file,
                                     std::string_view apartment);

// One read of an address (https://, or http:// to this computer), not saved
// as a feed. abort: "Annulla" of the window.
FileImportResult ical_import_address(Store& s, const std::string& address,
                                     std::string_view apartment,
                                     const std::atomic<bool>* abort = nullptr);

struct IcalFeed {
    std::int64_t id = 0;
    std::int64_t property_id = 0;
    std::string apartment;  // empty when the apartment no longer exists
    std::string address;
    std::string name;
    std::string last_read;  // time of the last read that completed, "" never
};

// Every saved feed, by apartment and name.
std::vector<IcalFeed> ical_feeds(Store& s);

// Saves a feed of the apartment; name empty: the address's host. Throws
// ImportError with the text for the box: "Immobile non trovato: NAME.",
// ICAL_BAD_ADDRESS, or "Questo calendario è già salvato per NAME.".
std::int64_t ical_feed_add(Store& s, std::string_view apartment, std::string_view address,
                           std::string_view name);
void ical_feed_remove(Store& s, std::int64_t id);

// The address as the window shows it: without the query, which often
// carries the calendar's private token.
std::string ical_address_shown(std::string_view address);

// The calendar at an address, whole (no store: the window runs it off the
// interface thread), through the engine's request and its retries. Throws
// ImportError (ICAL_BAD_ADDRESS, a calendar that moved) and SourceError.
std::string ical_fetch(const std::string& address, const std::atomic<bool>* abort = nullptr);

// A fetched feed into the store; a completed read sets its last_read. Every
// read is logged (channel_sync_log, "iCal") under the feed's name.
FileImportResult ical_feed_store(Store& s, const IcalFeed& feed, const std::string& body);
// A feed that could not be fetched: logged, and the error notice.
FileImportResult ical_feed_failure(Store& s, const IcalFeed& feed, const std::exception& e);
// ical_fetch, then ical_feed_store or ical_feed_failure.
FileImportResult ical_feed_read(Store& s, const IcalFeed& feed,
                                const std::atomic<bool>* abort = nullptr);

// "Calendario NAME (APARTMENT):\n", before a feed's summary or failure.
std::string ical_feed_title(const IcalFeed& f);

struct IcalSyncOutcome {
    bool ok = true;         // no feed failed
    bool refresh = false;   // something was written
    std::int64_t read = 0;  // feeds read
    // One text per feed, ical_feed_title and its summary or failure, in feed
    // order.
    std::vector<std::string> done, failed;
};

// Reads every saved feed of an existing apartment, one after the other; a
// failure does not stop the others.
IcalSyncOutcome ical_sync_feeds(Store& s, const std::atomic<bool>* abort = nullptr);

}  // namespace rr
