#include "lodgify/tab_support.h"

#include "base/text.h"
#include "store/lodgify_tables.h"

namespace rr {

LodgifyConnection lodgify_prepare(Store& s, const LodgifyFields& f, const CredentialVault& vault) {
    lodgify_save_config(s, f, true, vault);
    return lodgify_connection(f);
}

LodgifyNotice lodgify_test_passed(Store& s, const std::string& path) {
    lodgify_log(s, "OK", "Connessione riuscita tramite " + path + ".");
    return LodgifyNotice::info("Connessione riuscita.\nEndpoint: " + path +
                               "\nRisposta valida ricevuta.");
}

LodgifyNotice lodgify_import_stored(Store& s, const PropertyPage& page, bool quiet) {
    lodgify_store_properties(s, page);
    if (quiet) return {};
    return LodgifyNotice::info("Immobili Lodgify trovati: " + std::to_string(page.records.size()));
}

LodgifyNotice lodgify_failed(Store& s, const LodgifyFields& f, const std::exception& e) {
    std::string text = lodgify_redact(e.what(), trim(f.key));
    lodgify_log(s, "ERRORE", text);
    return LodgifyNotice::error(text);
}

}  // namespace rr
