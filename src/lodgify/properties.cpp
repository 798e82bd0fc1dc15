#include "lodgify/properties.h"

#include <sqlite3.h>

#include "base/dates.h"
#include "base/text.h"
#include "lodgify/documented.h"
#include "lodgify/records.h"
#include "model/settings.h"
#include "store/lodgify_tables.h"
#include "store/store.h"

namespace rr {

namespace {

// Logs a failure and turns it into the box to show; the key is masked.
Notice failure(Store& s, const LodgifyFields& f, const std::exception& e) {
    std::string text = lodgify_redact(e.what(), trim(f.key));
    lodgify_log(s, "ERRORE", text);
    return Notice::error(text, LODGIFY_TITLE);
}

}  // namespace

const std::vector<std::string>& lodgify_property_paths() { return lodgify_source().property_paths; }

std::string lodgify_probe(const LodgifyConnection& c) {
    return lodgify_try_endpoints(c, lodgify_property_paths(), {{"limit", 1}}).path;
}

Notice lodgify_test(Store& s, const LodgifyFields& f, const CredentialVault& vault) {
    try {
        lodgify_save_config(s, f, true, vault);
        std::string path = lodgify_probe(lodgify_connection(f));
        lodgify_log(s, "OK", "Connessione riuscita tramite " + path + ".");
        return Notice::info(
            "Connessione riuscita.\nEndpoint: " + path + "\nRisposta valida ricevuta.",
            LODGIFY_TITLE);
    } catch (const std::exception& e) {
        return failure(s, f, e);
    }
}

LodgifyPropertyRecord lodgify_property_record(const Json& record) {
    LodgifyPropertyRecord r;
    r.id = json_text(lodgify_first_set(record, {"id", "property_id", "propertyId"}));
    Json name = lodgify_first_set(record, {"name", "title", "property_name", "propertyName"});
    r.name = name.is_null() ? "Immobile " + r.id : json_text(name);
    return r;
}

PropertyPage lodgify_request_properties(const LodgifyConnection& c) {
    // The list as Lodgify documents it first; the older request after.
    std::string failure;
    if (auto documented = lodgify_fetch_documented_properties(c, &failure))
        return std::move(*documented);
    EndpointAnswer a = lodgify_try_endpoints(c, lodgify_property_paths(),
                                             {{"limit", 100}, {"offset", 0}}, failure);
    return PropertyPage{lodgify_items(a.data), a.path};
}

void lodgify_store_properties(Store& s, const PropertyPage& page) {
    std::string stamp = now_iso();
    for (const Json& record : page.records) {
        LodgifyPropertyRecord r = lodgify_property_record(record);
        if (r.id.empty()) continue;
        s.run(
            "INSERT INTO lodgify_properties (lodgify_id, name, raw_json, updated_at) "
            "VALUES (?, ?, ?, ?) ON CONFLICT(lodgify_id) DO UPDATE SET name = excluded.name, "
            "raw_json = excluded.raw_json, updated_at = excluded.updated_at",
            {r.id, r.name, json_compact(record), stamp});
    }
    lodgify_log(s, "OK",
                "Importati/aggiornati " + std::to_string(page.records.size()) +
                    " immobili Lodgify tramite " + page.path + ".");
}

PropertyImport lodgify_fetch_properties(Store& s, const LodgifyFields& f, bool quiet,
                                        const CredentialVault& vault) {
    PropertyImport out;
    try {
        lodgify_save_config(s, f, true, vault);
        PropertyPage page = lodgify_request_properties(lodgify_connection(f));
        lodgify_store_properties(s, page);
        if (!quiet)
            out.notice = Notice::info(
                "Immobili Lodgify trovati: " + std::to_string(page.records.size()), LODGIFY_TITLE);
        out.records = std::move(page.records);
    } catch (const std::exception& e) {
        Notice n = failure(s, f, e);
        if (!quiet) out.notice = n;
    }
    return out;
}

std::string lodgify_label(std::string_view name, std::string_view lodgify_id) {
    return source_label(name, lodgify_id);
}

std::string lodgify_label_name(std::string_view label) {
    return source_label_name(lodgify_source(), label);
}

std::vector<SourcePropertyOption> lodgify_property_options(Store& s) {
    return source_property_options(s, lodgify_source());
}

std::vector<SourceMappingRow> lodgify_mapping_rows(Store& s) {
    return source_mapping_rows(s, lodgify_source());
}

std::vector<SourceLogEntry> lodgify_log_entries(Store& s, std::size_t limit) {
    return source_log_entries(s, lodgify_source(), limit);
}

Notice lodgify_save_mapping(Store& s, std::string_view local_choice,
                            const SourceRemoteValues& remote_values,
                            std::string_view remote_choice) {
    return source_save_mapping_choice(s, lodgify_source(), local_choice, remote_values,
                                      remote_choice, ALREADY_MAPPED);
}

Notice lodgify_remove_mapping(Store& s, std::string_view local_choice) {
    if (!source_remove_mapping(s, lodgify_source(), local_choice))
        return Notice::warning("Seleziona un immobile Rorora Rovorez", LODGIFY_TITLE);
    return {};
}

}  // namespace rr
