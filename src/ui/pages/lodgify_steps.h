// The Lodgify operations of the tab in their steps, so that the network
// step (no store) can run away from the window: first the fields are saved,
// then Lodgify is asked, then the answer is written and logged.
// lodgify_test and lodgify_fetch_properties run the same steps in one call.
// Also the texts that say how far a running operation has got.
#pragma once

#include <exception>
#include <string>

#include "lodgify/diagnostics.h"
#include "lodgify/properties.h"
#include "lodgify/sync.h"

namespace rr {

// First step of every operation that talks to Lodgify: saves the fields
// quietly and gives the connection to use. Throws when the store or the
// credential key cannot be written.
LodgifyConnection lodgify_prepare(Store& s, const LodgifyFields& f,
                                  const CredentialVault& vault = CredentialVault());

// Last step of a test that reached Lodgify through path: logs at "OK" and
// gives the box to show.
Notice lodgify_test_passed(Store& s, const std::string& path);

// Last step of an import that got its page: stores the records, logs the
// count and gives the box to show (nothing when quiet).
Notice lodgify_import_stored(Store& s, const PropertyPage& page, bool quiet = false);

// Any step failed: logs the error at "ERRORE" with the key masked and gives
// the error box with the same text.
Notice lodgify_failed(Store& s, const LodgifyFields& f, const std::exception& e);

// A failure of a property import that a synchronisation started: only
// logged ("ERRORE", key masked); the run goes on.
void lodgify_sync_import_failed(Store& s, const LodgifyFields& f, const std::exception& e);

// The start-up run is due: the stored row wants it and the key field, as
// loaded from it, is not empty (a stored key that could not be read must
// not be overwritten by a run nobody asked for). Throws on a store failure.
bool lodgify_auto_sync_due(Store& s, const LodgifyFields& f);
// A failure around the start-up run: logged as "Sincronizzazione
// automatica: {error}"; never throws.
void lodgify_auto_sync_failed(Store& s, const LodgifyFields& f, const std::exception& e);

// The export could not start (the fields could not be saved, or there is
// no home folder): logged as "Diagnostica API: {error}", with its box.
DiagnosticsOutcome lodgify_diagnostics_not_started(Store& s, const LodgifyFields& f,
                                                   const std::exception& e);

// What the progress view says.
inline constexpr const char* PROGRESS_TEST = "Verifica della connessione a Lodgify in corso...";
inline constexpr const char* PROGRESS_IMPORT = "Importazione degli immobili Lodgify in corso...";
inline constexpr const char* PROGRESS_SYNC = "Sincronizzazione prenotazioni Lodgify";
inline constexpr const char* PROGRESS_AUTO = "Sincronizzazione automatica Lodgify";
inline constexpr const char* PROGRESS_DIAG = "Diagnostica API Lodgify";
inline constexpr const char* PROGRESS_STORING =
    "Sincronizzazione prenotazioni Lodgify\nSalvataggio delle prenotazioni ricevute...";
inline constexpr const char* PROGRESS_AUTO_STORING =
    "Sincronizzazione automatica Lodgify: salvataggio delle prenotazioni ricevute...";
// "{PROGRESS_SYNC}\nPercorso {path}, pagina {page}"
std::string lodgify_sync_progress(const std::string& path, int page);
// One line, for the status bar: "{PROGRESS_AUTO}: {path}, pagina {page}"
std::string lodgify_auto_sync_progress(const std::string& path, int page);
// "{PROGRESS_DIAG}\nProva {n} di {total}: {description}"
std::string lodgify_probe_progress(int n, int total, const std::string& description);
// Before the first probe: the property list is read.
std::string lodgify_diagnostics_start_progress();

}  // namespace rr
