// The Lodgify booking synchronisation: fetching every booking of the date
// window (five paths, four date styles, pages of 100), and filing each one
// into the bookings table by merge, update, link or insert.
//
// A run has three phases so that a window can keep its requests off the
// interface thread:
//   1. lodgify_sync_begin (store): saves the fields, says whether the
//      properties must be imported first, reads the mapping;
//   2. lodgify_fetch_bookings (network only, no shared state: any thread),
//      cancellable between requests, reporting path and page;
//   3. lodgify_sync_store (store): the writes, each committed on its own,
//      then last_sync, the summary line and the box to show.
// lodgify_sync runs the three in a row on the calling thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/dates.h"
#include "lodgify/config.h"
#include "lodgify/properties.h"
#include "sources/outcome.h"

namespace rr {

class Store;

inline constexpr const char* LODGIFY_SOURCE = "Lodgify";
inline constexpr const char* NO_MAPPING =
    "Nessun immobile associato. Importa gli immobili Lodgify e crea almeno un'associazione.";
inline constexpr const char* NO_BOOKINGS = "Prenotazioni Lodgify non disponibili.";
inline constexpr const char* CANCELLED_BY_USER = SOURCE_CANCELLED;
inline constexpr const char* AUTO_SYNC_PREFIX = "Sincronizzazione automatica: ";
inline constexpr int PAGE_SIZE = 100;
inline constexpr int MAX_PAGES = 200;

// Thrown by the network phases when the cancel flag is seen.
using LodgifyCancelled = SourceCancelled;

// The five booking paths, in the order tried (the diagnostics probe them too).
const std::vector<std::string>& lodgify_booking_paths();

struct DateWindow {
    std::string start, end;  // "%Y-%m-%d"
    bool operator==(const DateWindow&) const = default;
};
// Today minus the past days and plus the future days of the fields (num,
// fraction dropped; 0 gives 3650 and 730).
DateWindow lodgify_sync_window(const LodgifyFields& f, const Date& today = rr::today());

// path: the path being read; page: 1 for the first page of a combination.
using FetchProgress = std::function<void(const std::string& path, int page)>;

struct FetchedBookings {
    std::vector<Json> records;  // in the order received, each identity once
    std::string path;
    // Not every page could be read: why, as shown (empty: every page read).
    std::string incomplete = {};
};

// Reads the bookings of the window. Throws NO_BOOKINGS with the last six
// "{path}: {error}" lines when no combination gave a record, and
// LodgifyCancelled when cancel is set (checked before every request).
FetchedBookings lodgify_fetch_bookings(const LodgifyConnection& c, const DateWindow& w,
                                       std::atomic<bool>& cancel,
                                       const FetchProgress& progress = {});
FetchedBookings lodgify_fetch_bookings(const LodgifyConnection& c, const DateWindow& w);

// The identity of a record within one fetch: its external id, or "NOID:"
// and a hash of its JSON with sorted keys.
std::string lodgify_identity(const Json& record);

// The manual booking (external_id empty after trimming) of apartment pid that
// stands for the same stay, or nothing.
std::optional<std::int64_t> lodgify_find_manual_match(Store& s, std::int64_t pid,
                                                      std::string_view ci, std::string_view co,
                                                      std::string_view guest,
                                                      std::string_view platform, double gross,
                                                      std::optional<std::int64_t> exclude_id);

// The notes with the marker line "Collegata a Lodgify. Stato: {status}".
std::string lodgify_merge_notes(std::string_view manual_notes, std::string_view status);

std::string lodgify_sync_summary(const std::string& path, const SourceCounts& n);
std::string lodgify_sync_information(const SourceCounts& n);

// Lodgify property id to apartment id.
using LodgifyMap = std::map<std::string, std::int64_t>;
LodgifyMap lodgify_mapping(Store& s);

struct SyncStart {
    bool import_properties = false;  // no Lodgify property is stored
    LodgifyConnection connection;
    DateWindow window;
};
// Phase 1: saves the fields quietly. Throws on a store failure.
SyncStart lodgify_sync_begin(Store& s, const LodgifyFields& f,
                             const CredentialVault& vault = CredentialVault());

// Phase 3, after a successful fetch: every record in order, last_sync, the
// summary line. A store failure is logged and reported; what was written
// before it stays. A fetch that read only part of the list is written the
// same, then reported as an error with its counts: last_sync stays.
SourceOutcome lodgify_sync_store(Store& s, const LodgifyMap& map, const FetchedBookings& fetched,
                                 bool quiet);

// What a phase-2 failure becomes (logged); cancellation logs ATTENZIONE and
// shows nothing.
SourceOutcome lodgify_sync_failed(Store& s, const std::exception& e, const LodgifyFields& f,
                                  bool quiet);
// The ATTENZIONE of a run without mapping (logged).
SourceOutcome lodgify_sync_no_mapping(Store& s, bool quiet);

// The whole run on the calling thread. Never throws for what a run can meet:
// failures are logged and given back as the outcome.
SourceOutcome lodgify_sync(Store& s, const LodgifyFields& f, bool quiet = false,
                           const CredentialVault& vault = CredentialVault());
SourceOutcome lodgify_sync(Store& s, const LodgifyFields& f, bool quiet,
                           const CredentialVault& vault, std::atomic<bool>& cancel,
                           const FetchProgress& progress = {});

// The stored row decides: it exists, auto_sync non-zero, api_key not empty
// (protected or plain alike).
bool lodgify_auto_sync_wanted(Store& s);
// The start-up run: quiet, from the stored row; a failure that escapes is
// logged as "Sincronizzazione automatica: {error}". Nothing when not wanted,
// nor when the key field is empty (a stored key that could not be read must
// not be overwritten by a start-up run).
std::optional<SourceOutcome> lodgify_auto_sync(Store& s, const LodgifyFields& f,
                                               const CredentialVault& vault = CredentialVault());

}  // namespace rr
