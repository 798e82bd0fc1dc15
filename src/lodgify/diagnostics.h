// The Lodgify diagnostics export: the first page of each documented list
// (its address, status and shape), then every booking path probed under
// four date ranges and six query styles, each answer saved with contact data
// blanked, and a report naming the answer with the most records.
//
// Phases, so that a window can run the requests on a worker thread:
//   1. lodgify_save_config (store), quietly;
//   2. lodgify_run_diagnostics (network and files only, no store, no shared
//      state: any thread), cancellable between requests, reporting probe n
//      of 95;
//   3. lodgify_finish_diagnostics (store): the log line and the box.
// lodgify_export_diagnostics runs the three in a row. Opening the folder in
// the file browser is left to the window (DiagnosticsOutcome::folder).
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/dates.h"
#include "lodgify/config.h"

namespace rr {

class Store;

inline constexpr const char* DIAG_TITLE = "Diagnostica Lodgify";
inline constexpr const char* REDACTED = "***OSCURATO***";
inline constexpr const char* DIAG_FOLDER_PREFIX = "Varnolt_Lodgify_Diagnostica_";
inline constexpr const char* DIAG_REPORT = "lodgify_diagnostica.txt";
inline constexpr const char* DIAG_PROPERTIES = "lodgify_properties.json";
inline constexpr const char* DIAG_BEST = "lodgify_bookings_MIGLIORE_RISPOSTA.json";
// The documented lists' first pages: address, status and shape of each.
inline constexpr const char* DIAG_DOCUMENTED = "lodgify_endpoint_documentati.json";
inline constexpr std::chrono::seconds DIAG_TIMEOUT{45};

// A copy of the answer in which every member whose key, lower-cased,
// contains "email", "phone", "telephone", "mobile", "address", "api_key",
// "apikey" or "token" holds "***OSCURATO***", at any depth.
Json lodgify_redact(const Json& data);

// The user's home folder: HOME, else USERPROFILE. Throws when neither is set.
std::filesystem::path lodgify_home_folder();
// Desktop/Varnolt_Lodgify_Diagnostica_{%Y%m%d_%H%M%S} under home, created
// with its parents (an existing one is used again). Throws with an Italian
// text.
std::filesystem::path lodgify_diagnostic_folder(const std::filesystem::path& home,
                                                const std::string& stamp);
std::filesystem::path lodgify_diagnostic_folder();

struct DiagnosticProbe {
    std::string endpoint;  // the path, slashes included
    std::string range;
    std::string style;
    Query params;
    // "{safe_endpoint}__{range}__{style}.json"
    std::string file_name() const;
    // "{endpoint} | {range} | {style}"
    std::string description() const;
};

// The 95 probes in order: path, then range, then style; "senza_date" with
// "none" only.
std::vector<DiagnosticProbe> lodgify_diagnostic_probes(const Date& today = rr::today());

// n from 1 to total (95).
using ProbeProgress = std::function<void(int n, int total, const DiagnosticProbe& probe)>;

struct DiagnosticsRun {
    std::filesystem::path folder;  // empty when it could not be made
    bool completed = false;        // the report was written
    bool cancelled = false;
    std::string error;  // why it ended early (not for a cancellation)
};

// Phase 2. The key is masked in every file written.
DiagnosticsRun lodgify_run_diagnostics(const LodgifyFields& f, const std::filesystem::path& home,
                                       std::atomic<bool>& cancel,
                                       const ProbeProgress& progress = {});

struct DiagnosticsOutcome {
    bool completed = false;
    bool cancelled = false;
    std::filesystem::path folder;  // to open in the file browser when completed
    std::string problem;           // the text logged when not completed
    Notice notice;                 // titled "Diagnostica Lodgify"; nothing when cancelled
};

// Phase 3: "Diagnostica esportata in {folder}", "Diagnostica API: {error}" or
// the cancellation, and the box.
DiagnosticsOutcome lodgify_finish_diagnostics(Store& s, const DiagnosticsRun& run);

DiagnosticsOutcome lodgify_export_diagnostics(Store& s, const LodgifyFields& f,
                                              const CredentialVault& vault = CredentialVault());
DiagnosticsOutcome lodgify_export_diagnostics(Store& s, const LodgifyFields& f,
                                              const CredentialVault& vault,
                                              const std::filesystem::path& home,
                                              std::atomic<bool>& cancel,
                                              const ProbeProgress& progress = {});

}  // namespace rr
