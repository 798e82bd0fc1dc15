#include "channels/config.h"

#include "base/dates.h"
#include "base/numbers.h"
#include "base/text.h"
#include "channels/client.h"
#include "store/store.h"

namespace rr {

const std::vector<std::string>& channel_providers() {
    static const std::vector<std::string> names = {"Smoobu", "Beds24", "Guesty", "Hostaway",
                                                   "Octorate"};
    return names;
}

std::optional<std::string> channel_provider_name(std::string_view any_case) {
    std::string wanted = ascii_lower(trim(any_case));
    for (const std::string& p : channel_providers())
        if (ascii_lower(p) == wanted) return p;
    return std::nullopt;
}

std::string channel_base(std::string_view base_field) { return source_base(base_field); }

ChannelConnection channel_connection(const ChannelFields& f) {
    ChannelConnection c;
    c.provider = f.provider;
    c.key = trim(f.key);
    c.secret = trim(f.secret);
    c.account = trim(f.account);
    c.base = channel_base(f.base);
    return c;
}

ChannelConfigLoad channel_load_config(Store& s, ChannelFields& f, const CredentialVault& vault) {
    ChannelConfigLoad out;
    auto row = s.one(
        "SELECT api_key, api_secret, base_url, account_id, auto_sync FROM channel_integrations "
        "WHERE provider = ?",
        {f.provider});
    if (!row) return out;
    out.loaded = true;
    Unprotected key = vault.unprotect_checked(row->get("api_key").text());
    Unprotected secret = vault.unprotect_checked(row->get("api_secret").text());
    f.key = std::move(key.text);
    f.secret = std::move(secret.text);
    f.base = row->get("base_url").text();
    f.account = row->get("account_id").text();
    f.auto_sync = whole(row->get("auto_sync")) != 0;
    // Whatever the cause, the user's step is the same: type the key again.
    if (!key.ok() || !secret.ok()) {
        out.unreadable = true;
        out.notice = Notice::warning(CHANNEL_KEY_UNREADABLE, CHANNEL_TITLE);
        channel_log(s, f.provider, "ATTENZIONE", CHANNEL_KEY_UNREADABLE);
    }
    return out;
}

ChannelFields channel_stored_fields(Store& s, const std::string& provider,
                                    const CredentialVault& vault) {
    ChannelFields f;
    f.provider = provider;
    auto row = s.one(
        "SELECT api_key, api_secret, base_url, account_id, auto_sync FROM channel_integrations "
        "WHERE provider = ?",
        {provider});
    if (!row) return f;
    f.key = vault.unprotect(row->get("api_key").text());
    f.secret = vault.unprotect(row->get("api_secret").text());
    f.base = row->get("base_url").text();
    f.account = row->get("account_id").text();
    f.auto_sync = whole(row->get("auto_sync")) != 0;
    return f;
}

Notice channel_save_config(Store& s, const ChannelFields& f, bool quiet,
                           const CredentialVault& vault) {
    std::string key = vault.protect(trim(f.key));
    std::string secret = vault.protect(trim(f.secret));
    s.run(
        "UPDATE channel_integrations SET api_key = ?, api_secret = ?, base_url = ?, "
        "account_id = ?, auto_sync = ? WHERE provider = ?",
        {key, secret, channel_base(f.base), trim(f.account), f.auto_sync ? 1 : 0, f.provider});
    if (quiet) return {};
    return Notice::info("Configurazione " + f.provider + " salvata", CHANNEL_TITLE);
}

void channel_log(Store& s, const std::string& provider, const std::string& level,
                 const std::string& message) {
    const SourceDescription& d = channel_source(provider);
    if (d.name == provider) return source_log(s, d, level, message);
    SourceDescription other = d;
    other.name = provider;
    source_log(s, other, level, message);
}

std::vector<SourceLogEntry> channel_log_entries(Store& s, const std::string& provider,
                                                std::size_t limit) {
    SourceDescription d = channel_source(provider);
    d.name = provider;
    return source_log_entries(s, d, limit);
}

std::string channel_log_line(const SourceLogEntry& e) {
    return "[" + e.created_at + "] " + e.level + ": " + e.message;
}

std::string channel_redact(std::string text, const ChannelConnection& c) {
    return source_redact(std::move(text), channel_source_connection(c));
}

}  // namespace rr
