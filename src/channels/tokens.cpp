#include "channels/tokens.h"

#include "base/text.h"
#include "channels/client.h"
#include "channels/documented.h"
#include "net/json.h"
#include "sources/retry.h"

namespace rr {

namespace {

// "scheme://host[:port]" of an address.
std::string origin_of(const std::string& url) {
    std::size_t scheme = url.find("://");
    if (scheme == std::string::npos) return url;
    std::size_t slash = url.find('/', scheme + 3);
    return slash == std::string::npos ? url : url.substr(0, slash);
}

std::string credentials_of(const ChannelConnection& c) {
    return c.provider + "\n" + c.base + "\n" + c.key + "\n" + c.secret;
}

std::int64_t lifetime_of(const Json& answer) {
    for (const char* k : {"expires_in", "expiresIn"}) {
        auto it = answer.find(k);
        if (it != answer.end() && it->is_number() && it->get<double>() > 0)
            return static_cast<std::int64_t>(it->get<double>());
    }
    return 0;
}

bool live(const AccessToken& t) {
    return !t.token.empty() && (t.expires == 0 || t.expires - TOKEN_MARGIN_SECONDS > unix_now());
}

}  // namespace

bool channel_uses_client_credentials(const ChannelConnection& c) {
    return !c.secret.empty() &&
           (c.provider == "Guesty" || c.provider == "Hostaway" || c.provider == "Octorate");
}

std::string channel_token_url(const ChannelConnection& c) {
    if (c.provider == "Hostaway") return c.base + "/accessTokens";
    if (c.provider == "Guesty") return origin_of(c.base) + "/oauth2/token";
    if (c.provider == "Octorate") return c.base + channel_versioned_path(c, "/identity/apilogin");
    if (c.provider == "Beds24") return c.base + "/authentication/token";
    return "";
}

AccessToken channel_obtain_token(const ChannelConnection& c) {
    const std::string prefix = "Token di accesso " + c.provider + " non ottenuto: ";
    // The client id and secret themselves, masked in every failure; the
    // provider's authentication headers stay out of the exchange.
    SourceConnection conn;
    conn.key = c.key;
    conn.secret = c.secret;
    conn.timeout = c.timeout;
    conn.max_body = c.max_body;
    conn.abort = c.abort;
    SourceCall call;
    call.authenticated = false;
    net::Form form;
    if (c.provider == "Beds24") {
        call.headers.emplace_back("refreshToken", c.key);
    } else {
        form = {{"grant_type", "client_credentials"},
                {"client_id", c.key},
                {"client_secret", c.secret}};
        if (c.provider == "Hostaway") form.emplace_back("scope", "general");
        if (c.provider == "Guesty") form.emplace_back("scope", "open-api");
        call.form = &form;
    }
    std::string body;
    try {
        SourceRetries retries(c.abort);
        body = retries.ask_text([&] {
            return source_fetch(channel_source(c.provider), conn, channel_token_url(c), call);
        });
    } catch (const std::exception& e) {
        throw ChannelError(prefix + e.what());
    }
    Json answer;
    try {
        answer = json_parse(body);
    } catch (const std::exception&) {
        throw ChannelError(prefix + "risposta non valida");
    }
    AccessToken t;
    for (const char* k : {"access_token", "token"}) {
        auto it = answer.find(k);
        if (it != answer.end() && it->is_string() && !it->get_ref<const std::string&>().empty()) {
            t.token = it->get<std::string>();
            break;
        }
    }
    // The answer is never shown: only that it held no token.
    if (t.token.empty()) throw ChannelError(prefix + "risposta senza token");
    std::int64_t life = lifetime_of(answer);
    t.expires = life > 0 ? unix_now() + life : 0;
    return t;
}

std::string channel_bearer(const ChannelConnection& c, bool force) {
    if (!c.tokens) return "";
    std::lock_guard lock(c.tokens->mu);
    bool exchange = channel_uses_client_credentials(c) || (c.provider == "Beds24" && force);
    if (!force && live(c.tokens->token)) return c.tokens->token.token;
    if (!exchange) return "";
    c.tokens->token = channel_obtain_token(c);
    c.tokens->obtained = true;
    return c.tokens->token.token;
}

std::string channel_current_token(const ChannelConnection& c) {
    if (!c.tokens) return "";
    std::lock_guard lock(c.tokens->mu);
    return live(c.tokens->token) ? c.tokens->token.token : std::string();
}

void channel_load_token(Store& s, const ChannelConnection& c, const CredentialVault& vault) {
    if (!c.tokens || channel_token_url(c).empty()) return;
    auto t = load_access_token(s, c.provider, credentials_of(c), unix_now(), vault);
    if (!t) return;
    std::lock_guard lock(c.tokens->mu);
    c.tokens->token = *t;
    c.tokens->obtained = false;
}

void channel_keep_token(Store& s, const ChannelConnection& c, const CredentialVault& vault) {
    if (!c.tokens) return;
    AccessToken t;
    {
        std::lock_guard lock(c.tokens->mu);
        if (!c.tokens->obtained) return;
        t = c.tokens->token;
        c.tokens->obtained = false;
    }
    save_access_token(s, c.provider, credentials_of(c), t, vault);
}

}  // namespace rr
