#include "channels/properties.h"

#include <sqlite3.h>

#include "base/dates.h"
#include "base/text.h"
#include "channels/documented.h"
#include "channels/tokens.h"
#include "model/settings.h"
#include "store/store.h"

namespace rr {

namespace {

// The provider's description, named as given even when unknown: its rows
// in the shared tables are keyed by that name.
SourceDescription provider_description(const std::string& provider) {
    SourceDescription d = channel_source(provider);
    d.name = provider;
    return d;
}

}  // namespace

Notice channel_failure(Store& s, const ChannelConnection& c, const std::exception& e) {
    bool cancelled = dynamic_cast<const ChannelCancelled*>(&e) != nullptr;
    std::string text =
        cancelled ? std::string(CHANNEL_CANCELLED)
                  : channel_redact(dynamic_cast<const StoreError*>(&e) ? store_error_text(e)
                                                                       : std::string(e.what()),
                                   c);
    try {
        channel_log(s, c.provider, cancelled ? "ATTENZIONE" : "ERRORE", text);
    } catch (const std::exception& log_error) {
        // The store itself fails: the box still tells the user both.
        text += "\n" + store_error_text(log_error);
    }
    if (cancelled) return {};
    return Notice::error(text, CHANNEL_TITLE);
}

ChannelPropertyRecord channel_property_record(const Json& record) {
    ChannelPropertyRecord r;
    r.id = json_text(channel_pick(
        record, {"id", "_id", "propertyId", "property_id", "apartment.id", "listingId"}, ""));
    Json name = channel_pick(record, {"name", "title", "internalName", "nickname", "address"});
    r.name = name.is_null() ? r.id : json_text(name);
    return r;
}

ChannelPropertyPage channel_request_properties(const ChannelConnection& c,
                                               std::atomic<bool>& cancel,
                                               const ChannelProgress& progress) {
    // The list as the provider documents it first; the older request after.
    std::string failure;
    if (auto documented = channel_fetch_documented_properties(c, cancel, progress, &failure))
        return std::move(*documented);
    ChannelAnswer a = channel_try(c, "properties", {{"limit", 100}}, cancel, progress, failure);
    return ChannelPropertyPage{channel_records(c.provider, a.data), a.path};
}

void channel_store_properties(Store& s, const std::string& provider,
                              const ChannelPropertyPage& page) {
    std::string stamp = now_iso();
    for (const Json& record : page.records) {
        ChannelPropertyRecord r = channel_property_record(record);
        if (r.id.empty()) continue;
        s.run(
            "INSERT INTO channel_properties (provider, remote_id, name, raw_json, updated_at) "
            "VALUES (?, ?, ?, ?, ?) ON CONFLICT(provider, remote_id) DO UPDATE SET "
            "name = excluded.name, raw_json = excluded.raw_json, updated_at = excluded.updated_at",
            {provider, r.id, r.name, json_compact(record), stamp});
    }
    channel_log(s, provider, "OK",
                "Importati/aggiornati " + std::to_string(page.records.size()) +
                    " immobili tramite " + page.path);
}

std::string channel_properties_text(const std::string& provider, std::size_t count) {
    return "Immobili " + provider + " trovati: " + std::to_string(count);
}

ChannelPropertyImport channel_import_properties(Store& s, const ChannelConnection& c, bool quiet,
                                                const CredentialVault& vault) {
    ChannelPropertyImport out;
    try {
        std::atomic<bool> cancel{false};
        channel_load_token(s, c, vault);
        ChannelPropertyPage page;
        try {
            page = channel_request_properties(c, cancel);
        } catch (...) {
            channel_keep_token(s, c, vault);
            throw;
        }
        channel_keep_token(s, c, vault);
        channel_store_properties(s, c.provider, page);
        out.ok = true;
        out.count = page.records.size();
        if (!quiet)
            out.notice =
                Notice::info(channel_properties_text(c.provider, out.count), CHANNEL_TITLE);
    } catch (const std::exception& e) {
        out.notice = channel_failure(s, c, e);
    }
    return out;
}

ChannelPropertyImport channel_fetch_properties(Store& s, const ChannelFields& f, bool quiet,
                                               const CredentialVault& vault) {
    ChannelConnection c = channel_connection(f);
    try {
        channel_save_config(s, f, true, vault);
    } catch (const std::exception& e) {
        ChannelPropertyImport out;
        out.notice = channel_failure(s, c, e);
        return out;
    }
    return channel_import_properties(s, c, quiet, vault);
}

bool channel_has_properties(Store& s, const std::string& provider) {
    return s.one("SELECT 1 FROM channel_properties WHERE provider = ? LIMIT 1", {provider})
        .has_value();
}

std::string channel_remote_label(std::string_view name, std::string_view remote_id) {
    return source_label(name, remote_id);
}

std::string channel_label_name(std::string_view label) {
    return source_label_name(channel_source(""), label);
}

std::vector<SourcePropertyOption> channel_property_options(Store& s, const std::string& provider) {
    return source_property_options(s, provider_description(provider));
}

std::vector<SourceMappingRow> channel_mapping_rows(Store& s, const std::string& provider) {
    return source_mapping_rows(s, provider_description(provider));
}

std::map<std::string, std::int64_t> channel_mapping_lookup(Store& s, const std::string& provider) {
    return source_mapping(s, provider_description(provider));
}

Notice channel_save_mapping(Store& s, const std::string& provider, std::string_view local_choice,
                            const SourceRemoteValues& remote_values,
                            std::string_view remote_choice) {
    return source_save_mapping_choice(s, provider_description(provider), local_choice,
                                      remote_values, remote_choice, CHANNEL_ALREADY_MAPPED);
}

void channel_remove_mapping(Store& s, const std::string& provider, std::string_view local_choice) {
    source_remove_mapping(s, provider_description(provider), local_choice);
}

}  // namespace rr
