#include "sources/properties.h"

#include "model/settings.h"
#include "store/store.h"

namespace rr {

namespace {

// The WHERE of a shared table, keyed by the provider column.
std::string provider_filter(const SourceDescription& d, const char* table_alias = "") {
    return d.by_provider ? std::string(" WHERE ") + table_alias + "provider = ?" : std::string();
}

Params provider_params(const SourceDescription& d) {
    return d.by_provider ? Params{d.name} : Params{};
}

}  // namespace

std::vector<SourcePropertyOption> source_property_options(Store& s, const SourceDescription& d) {
    std::vector<SourcePropertyOption> out;
    // The tables and columns are the description's own, never outside input.
    s.each("SELECT " + d.properties_id + ", name FROM " + d.properties_table + provider_filter(d) +
               " ORDER BY name, " + d.properties_id,
           provider_params(d), [&](const Cursor& c) {
               SourcePropertyOption o;
               o.remote_id = c.value(0).text();
               o.name = c.value(1).text();
               o.label = source_label(o.name, o.remote_id);
               out.push_back(std::move(o));
           });
    return out;
}

SourceRemoteValues source_remote_values(const std::vector<SourcePropertyOption>& options) {
    SourceRemoteValues m;
    for (const auto& o : options) m[o.label] = o.remote_id;
    return m;
}

std::vector<SourceMappingRow> source_mapping_rows(Store& s, const SourceDescription& d) {
    std::vector<SourceMappingRow> out;
    s.each("SELECT p.name, m." + d.mapping_id + ", m." + d.mapping_name + " FROM " +
               d.mapping_table + " m JOIN properties p ON p.id = m.property_id" +
               provider_filter(d, "m.") + " ORDER BY p.name, p.id",
           provider_params(d), [&](const Cursor& c) {
               out.push_back({c.value(0).text(), c.value(1).text(), c.value(2).text()});
           });
    return out;
}

Notice source_save_mapping_choice(Store& s, const SourceDescription& d,
                                  std::string_view local_choice,
                                  const SourceRemoteValues& remote_values,
                                  std::string_view remote_choice,
                                  const std::string& already_mapped) {
    std::optional<std::int64_t> pid = prop_id(props(s).map, local_choice);
    auto remote = remote_values.find(std::string(remote_choice));
    if (!pid || remote == remote_values.end() || remote->second.empty())
        return Notice::warning("Seleziona entrambi gli immobili", d.title);
    std::string name = source_label_name(d, remote_choice);
    if (!source_save_mapping(s, d, *pid, remote->second, name))
        return Notice::error(already_mapped, d.title);
    return Notice::info("Associazione salvata", d.title);
}

bool source_remove_mapping(Store& s, const SourceDescription& d, std::string_view local_choice) {
    std::optional<std::int64_t> pid = prop_id(props(s).map, local_choice);
    if (!pid) return false;
    if (d.by_provider)
        s.run("DELETE FROM " + d.mapping_table + " WHERE provider = ? AND property_id = ?",
              {d.name, *pid});
    else
        s.run("DELETE FROM " + d.mapping_table + " WHERE property_id = ?", {*pid});
    return true;
}

}  // namespace rr
