#include "channels/client.h"

#include <algorithm>
#include <deque>

#include "base/text.h"
#include "channels/properties.h"

namespace rr {

namespace {

const char* const LIST_KEYS[] = {"data",     "items",      "results",    "reservations",
                                 "bookings", "properties", "apartments", "listings"};
const char* const INNER_KEYS[] = {"data", "items", "results"};

struct ProviderPaths {
    const char* provider;
    std::vector<std::string> properties, bookings;
};

const std::vector<ProviderPaths>& provider_paths() {
    static const std::vector<ProviderPaths> table = {
        {"Smoobu", {"/apartments"}, {"/reservations"}},
        {"Beds24", {"/properties"}, {"/bookings"}},
        {"Guesty", {"/listings"}, {"/reservations"}},
        {"Hostaway", {"/listings"}, {"/reservations"}},
        {"Octorate", {"/accommodations", "/properties"}, {"/reservations", "/bookings"}},
    };
    return table;
}

void add_pair(std::string& query, const std::string& name, const Json& value) {
    if (!query.empty()) query += "&";
    query += net::form_encode(name) + "=" + net::form_encode(json_text(value));
}

}  // namespace

std::string channel_no_key_text(std::string_view provider) {
    return "Inserisci le credenziali API per " + std::string(provider);
}

net::Headers channel_headers(const ChannelConnection& c) {
    net::Headers h = {{"Accept", "application/json"}, {"User-Agent", CHANNEL_USER_AGENT}};
    if (c.provider == "Smoobu")
        h.emplace_back("Api-Key", c.key);
    else if (c.provider == "Beds24")
        h.emplace_back("token", c.key);
    else
        h.emplace_back("Authorization", "Bearer " + c.key);
    if (!c.secret.empty()) h.emplace_back("X-Api-Secret", c.secret);
    if (!c.account.empty()) h.emplace_back("X-Account-Id", c.account);
    return h;
}

std::string channel_url(std::string_view base, std::string_view path, const ChannelQuery& params) {
    std::string url = channel_base(base) + std::string(path);
    std::string query;
    for (const auto& [name, value] : params) {
        if (value.is_array()) {
            for (const Json& v : value) add_pair(query, name, v);
        } else {
            add_pair(query, name, value);
        }
    }
    if (!query.empty()) url += (url.find('?') == std::string::npos ? "?" : "&") + query;
    return url;
}

Json channel_request(const ChannelConnection& c, std::string_view path,
                     const ChannelQuery& params) {
    if (trim(c.key).empty()) throw ChannelError(channel_no_key_text(c.provider));
    net::GetOptions opt = net::timeouts(c.timeout);
    opt.max_body = c.max_body;
    opt.abort = c.abort;
    // Room to mask a credential that straddles the cut before cutting.
    opt.error_body_chars = CHANNEL_ERROR_BODY_CHARS + std::max(c.key.size(), c.secret.size());
    net::Response r;
    try {
        r = net::http_get(channel_url(c.base, path, params), channel_headers(c), opt);
    } catch (const net::HttpStatusError& e) {
        std::string body = utf8_prefix(channel_redact(e.body(), c), CHANNEL_ERROR_BODY_CHARS);
        throw ChannelError("HTTP " + std::to_string(e.status()) + ": " + body);
    } catch (const std::exception& e) {
        throw ChannelError(channel_redact(e.what(), c));
    }
    try {
        return json_parse(utf8_repair(r.body));
    } catch (const std::exception& e) {
        throw ChannelError(channel_redact(e.what(), c));
    }
}

std::vector<std::string> channel_endpoints(std::string_view provider, std::string_view kind) {
    for (const ProviderPaths& p : provider_paths()) {
        if (provider != p.provider) continue;
        if (kind == "properties") return p.properties;
        if (kind == "bookings") return p.bookings;
        return {};
    }
    return {};
}

ChannelAnswer channel_try(const ChannelConnection& c, std::string_view kind,
                          const ChannelQuery& params, std::atomic<bool>& cancel,
                          const ChannelProgress& progress) {
    std::deque<std::string> notes;
    for (const std::string& path : channel_endpoints(c.provider, kind)) {
        if (cancel.load()) throw ChannelCancelled();
        if (progress) progress(c.provider + ": richiesta " + path);
        try {
            return ChannelAnswer{channel_request(c, path, params), path};
        } catch (const std::exception& e) {
            notes.push_back(path + ": " + e.what());
            if (notes.size() > 3) notes.pop_front();
        }
    }
    if (cancel.load()) throw ChannelCancelled();
    std::string text = CHANNEL_NO_ENDPOINT;
    for (const std::string& n : notes) text += "\n" + n;
    throw ChannelError(text);
}

Json channel_items(const Json& data) {
    if (data.is_array()) return data;
    if (!data.is_object()) return Json::array();
    for (const char* k : LIST_KEYS) {
        auto it = data.find(k);
        if (it == data.end()) continue;
        if (it->is_array()) return *it;
        if (it->is_object()) {
            for (const char* inner : INNER_KEYS) {
                auto in = it->find(inner);
                if (in != it->end() && in->is_array()) return *in;
            }
        }
    }
    return Json::array();
}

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
    return channel_try(c, "properties", {{"limit", 1}}, cancel, progress).path;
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
        std::string path = channel_probe(c, cancel);
        return channel_test_result(s, c, path, "");
    } catch (const std::exception& e) {
        return channel_failure(s, c, e);
    }
}

}  // namespace rr
