// A provider's properties: the local copy fetched from the API, and the
// one-to-one association of remote properties with local apartments, with
// the lists that the tab shows.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "channels/client.h"
#include "sources/properties.h"

namespace rr {

inline constexpr const char* CHANNEL_ALREADY_MAPPED = "Questo immobile remoto è già associato.";

// One property record as the import reads it.
struct ChannelPropertyRecord {
    std::string id;  // empty: not stored
    std::string name;
};
ChannelPropertyRecord channel_property_record(const Json& record);

// Network part of the import: the records of the first answer (throws).
struct ChannelPropertyPage {
    Json records = Json::array();
    std::string path;
};
ChannelPropertyPage channel_request_properties(const ChannelConnection& c,
                                               std::atomic<bool>& cancel,
                                               const ChannelProgress& progress = {});

// Store part: writes the records with an id under one time stamp and logs
// the count (records without an id included). Throws on a store failure;
// rows written before it stay.
void channel_store_properties(Store& s, const std::string& provider,
                              const ChannelPropertyPage& page);

// "Immobili {provider} trovati: {count}".
std::string channel_properties_text(const std::string& provider, std::size_t count);

struct ChannelPropertyImport {
    bool ok = false;
    std::size_t count = 0;  // records in the answer
    Notice notice;          // the success box unless quiet; the error box always
};
// Logs a failure of either part and gives its box.
Notice channel_failure(Store& s, const ChannelConnection& c, const std::exception& e);
// The whole import as the button runs it: save quietly, request, store, log.
ChannelPropertyImport channel_fetch_properties(Store& s, const ChannelFields& f, bool quiet = false,
                                               const CredentialVault& vault = CredentialVault());
// The same from a connection, without saving the fields.
ChannelPropertyImport channel_import_properties(Store& s, const ChannelConnection& c, bool quiet,
                                                const CredentialVault& vault = CredentialVault());

bool channel_has_properties(Store& s, const std::string& provider);

// "{name}  [ID {remote_id}]".
std::string channel_remote_label(std::string_view name, std::string_view remote_id);
// The text up to the first id mark (the source's rule).
std::string channel_label_name(std::string_view label);

// The provider's stored remote properties in name order.
std::vector<SourcePropertyOption> channel_property_options(Store& s, const std::string& provider);
// The provider's associations of existing apartments, by apartment name.
std::vector<SourceMappingRow> channel_mapping_rows(Store& s, const std::string& provider);
// Remote property id to apartment id.
std::map<std::string, std::int64_t> channel_mapping_lookup(Store& s, const std::string& provider);

// local_choice: the apartment drop-down's text; remote_choice: the remote
// drop-down's text, looked up in remote_values.
Notice channel_save_mapping(Store& s, const std::string& provider, std::string_view local_choice,
                            const SourceRemoteValues& remote_values,
                            std::string_view remote_choice);
// Nothing happens without an apartment chosen. No box either way.
void channel_remove_mapping(Store& s, const std::string& provider, std::string_view local_choice);

}  // namespace rr
