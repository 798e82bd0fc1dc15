#include "channels/client.h"

#include <algorithm>
#include <exception>

#include "base/dates.h"
#include "base/text.h"
#include "channels/documented.h"
#include "channels/properties.h"
#include "channels/tokens.h"

namespace rr {

namespace {

SourceDescription provider_source(std::string name, const char* auth_header, bool bearer,
                                  std::vector<std::string> properties,
                                  std::vector<std::string> bookings) {
    SourceDescription d;
    d.name = name;
    d.title = CHANNEL_TITLE;
    d.missing_key = channel_no_key_text(name);
    d.no_endpoint = CHANNEL_NO_ENDPOINT;
    // The key, or the access token that channel_source_connection put in its
    // place. Nothing else: no provider documents a secret or an account
    // header, and a secret is not sent where it is not asked for.
    d.auth_header = auth_header;
    d.auth_bearer = bearer;
    d.property_paths = std::move(properties);
    d.booking_paths = std::move(bookings);
    d.list_keys = {"data",     "items",      "results",    "reservations",
                   "bookings", "properties", "apartments", "listings"};
    d.inner_keys = {"data", "items", "results"};
    d.error_body_chars = CHANNEL_ERROR_BODY_CHARS;
    d.log_table = "channel_sync_log";
    d.mapping_table = "channel_property_mapping";
    d.mapping_id = "remote_id";
    d.mapping_name = "remote_name";
    d.properties_table = "channel_properties";
    d.properties_id = "remote_id";
    d.by_provider = true;
    // The remote name is the text up to the first mark.
    d.label_cut_last = false;
    return d;
}

}  // namespace

std::string channel_progress_text(std::string_view what, std::string_view provider) {
    return std::string(what) + " " + std::string(provider) + "...";
}

std::string channel_auto_step_text(std::string_view step) {
    return std::string(CHANNEL_STEP_AUTO) + " " + std::string(step);
}

std::string channel_no_key_text(std::string_view provider) {
    return "Inserisci le credenziali API per " + std::string(provider);
}

const SourceDescription& channel_source(std::string_view provider) {
    static const std::vector<SourceDescription> table = {
        provider_source("Smoobu", "Api-Key", false, {"/apartments"}, {"/reservations"}),
        provider_source("Beds24", "token", false, {"/properties"}, {"/bookings"}),
        provider_source("Guesty", "Authorization", true, {"/listings"}, {"/reservations"}),
        provider_source("Hostaway", "Authorization", true, {"/listings"}, {"/reservations"}),
        provider_source("Octorate", "Authorization", true, {"/accommodations", "/properties"},
                        {"/reservations", "/bookings"}),
    };
    static const SourceDescription unknown = provider_source("", "Authorization", true, {}, {});
    for (const SourceDescription& d : table)
        if (d.name == provider) return d;
    return unknown;
}

SourceConnection channel_source_connection(const ChannelConnection& c) {
    SourceConnection out;
    out.key = c.key;
    out.secret = c.secret;
    if (!trim(c.key).empty()) {
        // An access token obtained for the credentials goes in the key's
        // place; the client secret only ever goes to the token endpoint.
        std::string token = channel_current_token(c);
        if (!token.empty()) out.key = token;
        if (channel_uses_client_credentials(c)) out.secret.clear();
    }
    out.account = c.account;
    out.base = channel_base(c.base);
    out.timeout = c.timeout;
    out.max_body = c.max_body;
    out.abort = c.abort;
    return out;
}

std::string channel_url(std::string_view base, std::string_view path, const ChannelQuery& params) {
    return source_url(channel_base(base), path, params);
}

namespace {

Json request_renewing(const ChannelConnection& c, std::string_view path, const ChannelQuery& params,
                      long* status);

}  // namespace

std::string channel_refusal_text(std::string_view provider, std::string_view path, long status,
                                 const Date& today) {
    auto since = [&](int y, int m, int d) { return today >= Date{y, m, d}; };
    bool refused = status == 401 || status == 403;
    if (provider == "Smoobu" && refused && since(2026, 9, 25))
        // Announced in Smoobu's OpenAPI (securitySchemes.apiKey).
        return "Smoobu non accetta più la sola chiave API: dal 25 settembre 2026 chiede richieste "
               "firmate (intestazioni X-API-Key, X-Timestamp, X-Nonce, X-Signature) o OAuth 2, "
               "che Smoobu concede ai partner. Chiedi a Smoobu (api@smoobu.com) come collegare "
               "questo programma; vedi docs/booking-services.md.";
    bool gone = status == 404 || status == 410;
    if (provider == "Guesty" && gone && path.ends_with("/reservations") && since(2027, 3, 1))
        return "Guesty ha ritirato l'elenco GET /v1/reservations il 1° marzo 2027 (sostituito da "
               "GET /reservations-v3/search): questo programma non lo legge ancora; vedi "
               "docs/booking-services.md.";
    if (provider == "Octorate" && refused)
        return "Octorate ha rifiutato le credenziali. Per leggere i dati Octorate documenta "
               "l'accesso OAuth con token di rinnovo (refresh token), che questo programma non "
               "ottiene ancora; vedi docs/booking-services.md.";
    return "";
}

Json channel_request(const ChannelConnection& c, std::string_view path, const ChannelQuery& params,
                     long* status) {
    try {
        return request_renewing(c, path, params, status);
    } catch (const SourceHttpError& e) {
        // A form the service no longer accepts: what changed and where to
        // look, with the service's own answer after it.
        std::string why = channel_refusal_text(c.provider, path, e.status(), rr::today());
        if (why.empty()) throw;
        throw SourceHttpError(why + "\n" + e.what(), e.status(), e.retry_after());
    }
}

namespace {

Json request_renewing(const ChannelConnection& c, std::string_view path, const ChannelQuery& params,
                      long* status) {
    const SourceDescription& d = channel_source(c.provider);
    if (status) *status = 0;
    if (!trim(c.key).empty()) channel_bearer(c, false);  // client credentials: a token first
    try {
        return source_request(d, channel_source_connection(c), path, params, status);
    } catch (const SourceError& e) {
        // A token refused (expired, revoked): a new one, once.
        std::string text = e.what();
        bool refused = text.rfind("HTTP 401", 0) == 0 || text.rfind("HTTP 403", 0) == 0;
        bool renewable = channel_uses_client_credentials(c) || c.provider == "Beds24";
        if (!refused || !renewable || dynamic_cast<const SourceCancelled*>(&e)) throw;
        std::exception_ptr refusal = std::current_exception();
        try {
            channel_bearer(c, true);
        } catch (const SourceError&) {
            // Beds24: the key was no refresh token either; the refusal stands.
            if (!channel_uses_client_credentials(c)) std::rethrow_exception(refusal);
            throw;
        }
        return source_request(d, channel_source_connection(c), path, params, status);
    }
}

}  // namespace

std::vector<std::string> channel_endpoints(std::string_view provider, std::string_view kind) {
    const SourceDescription& d = channel_source(provider);
    if (kind == "properties") return d.property_paths;
    if (kind == "bookings") return d.booking_paths;
    return {};
}

ChannelAnswer channel_try(const ChannelConnection& c, std::string_view kind,
                          const ChannelQuery& params, std::atomic<bool>& cancel,
                          const ChannelProgress& progress, const std::string& first_failure) {
    // Each path through channel_request, so a token is obtained and renewed
    // there as for every other request.
    return source_try(
        channel_source(c.provider), channel_endpoints(c.provider, kind), params,
        [&](std::string_view path, const ChannelQuery& q) { return channel_request(c, path, q); },
        &cancel, progress, first_failure);
}

Json channel_items(const Json& data) { return source_items(channel_source(""), data); }

const Json* channel_at(const Json& obj, std::string_view path) {
    const Json* cur = &obj;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = path.find('.', start);
        std::string_view name = path.substr(
            start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (!cur->is_object()) return nullptr;
        auto it = cur->find(std::string(name));
        if (it == cur->end()) return nullptr;
        cur = &*it;
        if (dot == std::string_view::npos) return cur;
        start = dot + 1;
    }
}

bool channel_found(const Json* v) {
    if (!v || v->is_null()) return false;
    return !(v->is_string() && v->get_ref<const std::string&>().empty());
}

Json channel_pick(const Json& obj, std::initializer_list<std::string_view> paths, const Json& def) {
    for (std::string_view p : paths) {
        const Json* v = channel_at(obj, p);
        if (channel_found(v)) return *v;
    }
    return def;
}

std::string channel_probe(const ChannelConnection& c, std::atomic<bool>& cancel,
                          const ChannelProgress& progress) {
    // The documented list first, as the property import asks for it.
    std::string failure;
    if (auto path = channel_probe_documented_list(c, cancel, progress, &failure)) return *path;
    return channel_try(c, "properties", {{"limit", 1}}, cancel, progress, failure).path;
}

Notice channel_test_result(Store& s, const ChannelConnection& c, const std::string& path,
                           const std::string& error) {
    if (!error.empty()) {
        channel_log(s, c.provider, "ERRORE", error);
        return Notice::error(error, CHANNEL_TITLE);
    }
    channel_log(s, c.provider, "OK", "Connessione riuscita tramite " + path);
    return Notice::info("Connessione " + c.provider + " riuscita.\nEndpoint: " + path,
                        CHANNEL_TITLE);
}

Notice channel_test(Store& s, const ChannelFields& f, const CredentialVault& vault) {
    ChannelConnection c = channel_connection(f);
    try {
        channel_save_config(s, f, true, vault);
        std::atomic<bool> cancel{false};
        // The stored token first; one obtained by the test is kept, as a
        // synchronisation keeps its own.
        channel_load_token(s, c, vault);
        std::string path;
        try {
            path = channel_probe(c, cancel);
        } catch (...) {
            channel_keep_token(s, c, vault);
            throw;
        }
        channel_keep_token(s, c, vault);
        return channel_test_result(s, c, path, "");
    } catch (const std::exception& e) {
        return channel_failure(s, c, e);
    }
}

}  // namespace rr
