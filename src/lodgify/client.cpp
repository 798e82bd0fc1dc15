#include "lodgify/client.h"

#include <deque>
#include <stdexcept>

#include "base/names.h"
#include "base/text.h"
#include "store/schema.h"

namespace rr {

namespace {

class LodgifyError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

bool only_blanks(std::string_view s) {
    for (char c : s)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') return false;
    return true;
}

const char* const ENVELOPE_KEYS[] = {"items",      "results",  "data",
                                     "properties", "bookings", "reservations"};

}  // namespace

std::string lodgify_redact(std::string text, std::string_view secret) {
    if (secret.empty()) return text;
    for (std::size_t at = text.find(secret); at != std::string::npos;
         at = text.find(secret, at + 3))
        text.replace(at, secret.size(), "***");
    return text;
}

std::string lodgify_base(std::string_view base_field) {
    std::string base = trim(base_field);
    if (base.empty()) base = LODGIFY_BASE_URL;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

std::string lodgify_url(std::string_view base_field, std::string_view path, const Query& params) {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    std::string url = lodgify_base(base_field) + "/" + std::string(path);
    std::string query;
    for (const auto& [key, value] : params) {
        std::string text = json_text(value);
        if (text.empty()) continue;
        query += query.empty() ? "" : "&";
        query += net::form_encode(key) + "=" + net::form_encode(text);
    }
    if (!query.empty()) url += "?" + query;
    return url;
}

Json lodgify_request(const LodgifyConnection& c, std::string_view path, const Query& params,
                     std::optional<std::chrono::milliseconds> timeout) {
    std::string key = trim(c.key);
    if (key.empty()) throw LodgifyError(NO_KEY);
    try {
        net::GetOptions opt = net::timeouts(timeout.value_or(c.timeout));
        opt.max_body = c.max_body;
        opt.abort = c.abort;
        net::Response r =
            net::http_get(lodgify_url(c.base, path, params),
                          {{"X-ApiKey", key},
                           {"Accept", "application/json"},
                           {"User-Agent", std::string("Varnolt-Rorora-Rovorez/") + VER}},
                          opt);
        std::string text = utf8_repair(r.body);
        if (only_blanks(text)) return Json::object();
        return json_parse(text);
    } catch (const std::exception& e) {
        // A server may echo the request back in its error answer.
        throw LodgifyError(lodgify_redact(e.what(), key));
    }
}

Json lodgify_items(const Json& data) {
    if (data.is_array()) return data;
    if (!data.is_object()) return Json::array();
    for (const char* k : ENVELOPE_KEYS) {
        auto it = data.find(k);
        if (it == data.end()) continue;
        if (it->is_array()) return *it;
        if (it->is_object()) {
            Json inner = lodgify_items(*it);
            if (!inner.empty()) return inner;
        }
    }
    return Json::array();
}

EndpointAnswer lodgify_try_endpoints(const LodgifyConnection& c,
                                     const std::vector<std::string>& paths, const Query& params) {
    std::deque<std::string> notes;
    for (const std::string& path : paths) {
        try {
            return EndpointAnswer{lodgify_request(c, path, params), path};
        } catch (const std::exception& e) {
            notes.push_back(path + ": " + e.what());
            if (notes.size() > 4) notes.pop_front();
        }
    }
    std::string text = NO_ENDPOINT;
    for (const std::string& n : notes) text += "\n" + n;
    throw LodgifyError(text);
}

}  // namespace rr
