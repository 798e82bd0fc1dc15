// The operations of the Lodgify tab without its widgets: the connection test,
// the property import, the mapping of Lodgify properties to apartments, and
// the rows that the tab's drop-downs and tables show.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "lodgify/config.h"
#include "sources/properties.h"

namespace rr {

class Store;

inline constexpr const char* ALREADY_MAPPED =
    "Questo immobile Lodgify è già associato a un altro appartamento.";
inline constexpr std::size_t LOG_VIEW_ROWS = 100;

// The three property paths, in the order tried.
const std::vector<std::string>& lodgify_property_paths();

// Network part of the connection test: the path that answered (throws).
std::string lodgify_probe(const LodgifyConnection& c);
// Saves the fields quietly, probes, logs the outcome and gives the box to show.
Notice lodgify_test(Store& s, const LodgifyFields& f,
                    const CredentialVault& vault = CredentialVault());

// One property record as the import reads it.
struct LodgifyPropertyRecord {
    std::string id;  // empty: not stored
    std::string name;
};
LodgifyPropertyRecord lodgify_property_record(const Json& record);

// Network part of the import: the records of the first page (throws).
struct PropertyPage {
    Json records = Json::array();
    std::string path;
};
PropertyPage lodgify_request_properties(const LodgifyConnection& c);

// Store part of the import: writes the records with an id under one time
// stamp and logs the count (records without an id included). Throws on a
// store failure; rows written before it stay.
void lodgify_store_properties(Store& s, const PropertyPage& page);

struct PropertyImport {
    Json records = Json::array();  // empty after a failure
    Notice notice;                 // nothing when quiet
};
// The whole import as the button runs it: save, request, store, log.
PropertyImport lodgify_fetch_properties(Store& s, const LodgifyFields& f, bool quiet = false,
                                        const CredentialVault& vault = CredentialVault());

// "{name}  [ID {lodgify_id}]".
std::string lodgify_label(std::string_view name, std::string_view lodgify_id);
// The label without its last id mark and what follows (the source's rule).
std::string lodgify_label_name(std::string_view label);

// Every stored Lodgify property in name order.
std::vector<SourcePropertyOption> lodgify_property_options(Store& s);
// Mappings of existing apartments, in apartment-name order.
std::vector<SourceMappingRow> lodgify_mapping_rows(Store& s);

// The newest entries first.
std::vector<SourceLogEntry> lodgify_log_entries(Store& s, std::size_t limit = LOG_VIEW_ROWS);

// local_choice: the apartment drop-down's text; remote_choice: the Lodgify
// drop-down's label, looked up in remote_values.
Notice lodgify_save_mapping(Store& s, std::string_view local_choice,
                            const SourceRemoteValues& remote_values,
                            std::string_view remote_choice);
Notice lodgify_remove_mapping(Store& s, std::string_view local_choice);

}  // namespace rr
