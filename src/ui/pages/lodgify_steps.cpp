#include "ui/pages/lodgify_steps.h"

#include "base/text.h"
#include "store/lodgify_tables.h"
#include "store/store.h"

namespace rr {

LodgifyConnection lodgify_prepare(Store& s, const LodgifyFields& f, const CredentialVault& vault) {
    lodgify_save_config(s, f, true, vault);
    return lodgify_connection(f);
}

Notice lodgify_test_passed(Store& s, const std::string& path) {
    lodgify_log(s, "OK", "Connessione riuscita tramite " + path + ".");
    return Notice::info("Connessione riuscita.\nEndpoint: " + path + "\nRisposta valida ricevuta.",
                        LODGIFY_TITLE);
}

Notice lodgify_import_stored(Store& s, const PropertyPage& page, bool quiet) {
    lodgify_store_properties(s, page);
    if (quiet) return {};
    return Notice::info("Immobili Lodgify trovati: " + std::to_string(page.records.size()),
                        LODGIFY_TITLE);
}

Notice lodgify_failed(Store& s, const LodgifyFields& f, const std::exception& e) {
    std::string text = lodgify_redact(e.what(), trim(f.key));
    lodgify_log(s, "ERRORE", text);
    return Notice::error(text, LODGIFY_TITLE);
}

void lodgify_sync_import_failed(Store& s, const LodgifyFields& f, const std::exception& e) {
    lodgify_log(s, "ERRORE", lodgify_redact(store_error_text(e), trim(f.key)));
}

bool lodgify_auto_sync_due(Store& s, const LodgifyFields& f) {
    return lodgify_auto_sync_wanted(s) && !trim(f.key).empty();
}

void lodgify_auto_sync_failed(Store& s, const LodgifyFields& f, const std::exception& e) {
    try {
        lodgify_log(s, "ERRORE",
                    AUTO_SYNC_PREFIX + lodgify_redact(store_error_text(e), trim(f.key)));
    } catch (const std::exception&) {
        // The store itself failed: a quiet run has nobody else to tell.
    }
}

DiagnosticsOutcome lodgify_diagnostics_not_started(Store& s, const LodgifyFields& f,
                                                   const std::exception& e) {
    DiagnosticsRun run;
    run.error = lodgify_redact(store_error_text(e), trim(f.key));
    return lodgify_finish_diagnostics(s, run);
}

std::string lodgify_sync_progress(const std::string& path, int page) {
    return std::string(PROGRESS_SYNC) + "\nPercorso " + path + ", pagina " + std::to_string(page);
}

std::string lodgify_auto_sync_progress(const std::string& path, int page) {
    return std::string(PROGRESS_AUTO) + ": " + path + ", pagina " + std::to_string(page);
}

std::string lodgify_probe_progress(int n, int total, const std::string& description) {
    return std::string(PROGRESS_DIAG) + "\nProva " + std::to_string(n) + " di " +
           std::to_string(total) + ": " + description;
}

std::string lodgify_diagnostics_start_progress() {
    return std::string(PROGRESS_DIAG) + "\nLettura degli immobili Lodgify...";
}

}  // namespace rr
