#include "lodgify/config.h"

#include "base/numbers.h"
#include "base/text.h"
#include "store/lodgify_tables.h"
#include "store/store.h"

namespace rr {

namespace {

std::string days_text(const Value& v, const char* fallback) {
    std::int64_t n = whole(v);
    return n == 0 ? fallback : std::to_string(n);
}

std::int64_t days_value(const std::string& field, std::int64_t fallback) {
    std::int64_t n = whole(field);
    return n == 0 ? fallback : n;
}

}  // namespace

LodgifyConnection lodgify_connection(const LodgifyFields& f) {
    LodgifyConnection c;
    c.key = trim(f.key);
    c.base = lodgify_base(f.base);
    return c;
}

ConfigLoad lodgify_load_config(Store& s, LodgifyFields& f, const CredentialVault& vault) {
    ConfigLoad out;
    auto row = s.one(
        "SELECT api_key, base_url, auto_sync, days_past, days_future FROM lodgify_settings "
        "WHERE id = 1");
    if (!row) return out;
    out.loaded = true;
    Unprotected key = vault.unprotect_checked(row->get("api_key").text());
    f.key = std::move(key.text);
    // Whatever the cause, the user's step is the same: type the key again.
    if (!key.ok()) {
        out.key_unreadable = true;
        out.notice = Notice::warning(KEY_UNREADABLE, LODGIFY_TITLE);
        lodgify_log(s, "ATTENZIONE", KEY_UNREADABLE);
    }
    std::string base = row->get("base_url").text();
    f.base = base.empty() ? LODGIFY_BASE_URL : base;
    f.auto_sync = whole(row->get("auto_sync")) != 0;
    f.past = days_text(row->get("days_past"), "3650");
    f.future = days_text(row->get("days_future"), "730");
    return out;
}

Notice lodgify_save_config(Store& s, const LodgifyFields& f, bool quiet,
                           const CredentialVault& vault) {
    std::string key = vault.protect(trim(f.key));
    std::string base = lodgify_base(f.base);
    s.run(
        "INSERT INTO lodgify_settings (id, api_key, base_url, auto_sync, days_past, days_future) "
        "VALUES (1, ?, ?, ?, ?, ?) ON CONFLICT(id) DO UPDATE SET api_key = excluded.api_key, "
        "base_url = excluded.base_url, auto_sync = excluded.auto_sync, "
        "days_past = excluded.days_past, days_future = excluded.days_future",
        {key, base, f.auto_sync ? 1 : 0, days_value(f.past, 3650), days_value(f.future, 730)});
    if (quiet) return {};
    return Notice::info("Configurazione salvata", LODGIFY_TITLE);
}

}  // namespace rr
