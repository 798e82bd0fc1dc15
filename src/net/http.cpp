#include "net/http.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "base/text.h"

namespace rr::net {

namespace {

using Clock = std::chrono::steady_clock;

void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

struct UrlParts {
    std::string scheme, host;
};

bool split_url(std::string_view url, UrlParts& out) {
    std::unique_ptr<CURLU, UrlDeleter> u(curl_url());
    if (!u) return false;
    if (curl_url_set(u.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK)
        return false;
    char* scheme = nullptr;
    char* host = nullptr;
    bool ok = curl_url_get(u.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
              curl_url_get(u.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK;
    if (ok) {
        out.scheme = ascii_lower(scheme);
        out.host = ascii_lower(host);
    }
    curl_free(scheme);
    curl_free(host);
    return ok;
}

bool is_loopback(const std::string& host) {
    return host == "127.0.0.1" || host == "[::1]" || host == "localhost";
}

// Per-request state shared with the callbacks.
struct Transfer {
    std::string body;
    std::size_t max_body = MAX_BODY;
    bool too_large = false;
    std::chrono::milliseconds read_timeout{0};
    bool connected = false;
    bool read_timed_out = false;
    std::chrono::milliseconds total_timeout{0};
    bool total_timed_out = false;
    Clock::time_point started = Clock::now();
    const std::atomic<bool>* abort = nullptr;
    bool aborted = false;
    Clock::time_point last_activity = Clock::now();
    CURL* easy = nullptr;
    std::string retry_after;
};

std::size_t on_body(char* data, std::size_t size, std::size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t len = size * n;
    if (len > t->max_body - t->body.size()) {
        t->too_large = true;
        return 0;  // makes curl stop with a write error
    }
    t->body.append(data, len);
    t->last_activity = Clock::now();
    return len;
}

std::size_t on_header(char* data, std::size_t size, std::size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    t->last_activity = Clock::now();
    std::string_view line(data, size * n);
    constexpr std::string_view name = "retry-after:";
    if (line.size() > name.size() && ascii_lower(std::string(line.substr(0, name.size()))) == name)
        t->retry_after = utf8_repair(trim(std::string(line.substr(name.size()))));
    return size * n;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    if (t->abort && t->abort->load()) {
        t->aborted = true;
        return 1;  // aborts the transfer
    }
    Clock::time_point now = Clock::now();
    if (now - t->started > t->total_timeout) {
        t->total_timed_out = true;
        return 1;  // aborts the transfer
    }
    if (!t->connected) {
        // The connect time-out covers the handshake; the read time-out
        // starts once the request can be sent.
        curl_off_t connect = 0, app = 0;
        curl_easy_getinfo(t->easy, CURLINFO_CONNECT_TIME_T, &connect);
        curl_easy_getinfo(t->easy, CURLINFO_APPCONNECT_TIME_T, &app);
        char* scheme = nullptr;
        curl_easy_getinfo(t->easy, CURLINFO_SCHEME, &scheme);
        bool tls = scheme && ascii_lower(scheme) == "https";
        if ((tls ? app : connect) > 0) {
            t->connected = true;
            t->last_activity = now;
        }
        return 0;
    }
    if (now - t->last_activity > t->read_timeout) {
        t->read_timed_out = true;
        return 1;  // aborts the transfer
    }
    return 0;
}

std::string duration_text(std::chrono::milliseconds d) {
    auto ms = d.count();
    if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
    return std::to_string(ms) + " ms";
}

std::string timeout_text(std::chrono::milliseconds d) {
    return "Tempo scaduto in attesa della risposta (" + duration_text(d) + ")";
}

bool is_connect_failure(CURLcode rc) {
    switch (rc) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
        case CURLE_OPERATION_TIMEDOUT:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_USE_SSL_FAILED:
        case CURLE_UNSUPPORTED_PROTOCOL:
            return true;
        default:
            return false;
    }
}

bool header_text_ok(std::string_view s) {
    for (char c : s)
        if (c == '\r' || c == '\n' || c == '\0') return false;
    return true;
}

}  // namespace

namespace {

// A web page instead of the answer asked for: an address that is wrong or
// moved, or a login page. Its markup says nothing to the user.
bool looks_like_html(std::string_view body) {
    std::size_t i = body.find_first_not_of(" \t\r\n");
    if (i == std::string_view::npos) return false;
    const std::string head = ascii_lower(body.substr(i, 15));
    return head.starts_with("<!doctype html") || head.starts_with("<html") ||
           head.starts_with("<head") || head.starts_with("<body");
}

// What went wrong, in Italian, before libcurl's own words.
std::string network_failure_text(CURLcode rc, const std::string& reason) {
    const char* what = nullptr;
    switch (rc) {
        case CURLE_COULDNT_RESOLVE_HOST:
            what =
                "Connessione non riuscita: server non trovato (controlla l'indirizzo e la "
                "connessione a Internet)";
            break;
        case CURLE_COULDNT_RESOLVE_PROXY:
            what = "Connessione non riuscita: proxy non trovato";
            break;
        case CURLE_COULDNT_CONNECT:
            what = "Connessione non riuscita: il server non accetta la connessione";
            break;
        case CURLE_PEER_FAILED_VERIFICATION:
            what =
                "Connessione non riuscita: il certificato di sicurezza del server non \xC3\xA8 "
                "valido per questo indirizzo";
            break;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
            what =
                "Connessione non riuscita: la connessione sicura (TLS) con il server non \xC3\xA8 "
                "riuscita";
            break;
        case CURLE_GOT_NOTHING:
            what = "Errore di rete: il server ha chiuso la connessione senza rispondere";
            break;
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_PARTIAL_FILE:
            what = "Errore di rete: la connessione si \xC3\xA8 interrotta";
            break;
        default:
            break;
    }
    if (!what) what = is_connect_failure(rc) ? "Connessione non riuscita" : "Errore di rete";
    return std::string(what) + (reason.empty() ? "" : " (" + reason + ")");
}

}  // namespace

std::string http_status_text(long status, std::string_view body) {
    std::string text = "HTTP " + std::to_string(status) + ": ";
    std::string page;
    if (looks_like_html(body)) {
        page = "la risposta \xC3\xA8 una pagina web (HTML), non i dati richiesti";
        body = page;
    }
    if (status != 401 && status != 403) return text.append(body);
    text += KEY_REFUSED;
    if (!body.empty()) text.append(" (").append(body).append(")");
    return text;
}

HttpStatusError::HttpStatusError(long status, std::string body, std::string retry_after)
    : NetError(http_status_text(status, body)),
      status_(status),
      body_(std::move(body)),
      retry_after_(std::move(retry_after)) {}

bool address_allowed(std::string_view url) {
    global_init();
    UrlParts p;
    if (!split_url(url, p)) return false;
    if (p.scheme == "https") return !p.host.empty();
    return p.scheme == "http" && is_loopback(p.host);
}

std::string form_encode(std::string_view text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '_' || c == '.' || c == '-' || c == '~';
        if (plain) {
            out.push_back(ch);
        } else if (c == ' ') {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(HEX[c >> 4]);
            out.push_back(HEX[c & 0xF]);
        }
    }
    return out;
}

namespace {

// One request: a GET, or a POST of form_body when it is given.
Response send(const std::string& url, const Headers& headers, const GetOptions& opt,
              const std::string* form_body) {
    global_init();
    UrlParts parts;
    if (!split_url(url, parts) || !address_allowed(url)) throw NetError(BAD_ADDRESS);

    std::unique_ptr<curl_slist, ListDeleter> list;
    for (const auto& [name, value] : headers) {
        if (name.empty() || !header_text_ok(name) || !header_text_ok(value) ||
            name.find(':') != std::string::npos)
            throw NetError("Intestazione HTTP non valida: " + utf8_repair(name));
        // "Name;" sends a header with an empty value; "Name:" would drop it.
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        curl_slist* next = curl_slist_append(list.get(), line.c_str());
        if (!next) throw NetError("Connessione non riuscita: memoria insufficiente");
        list.release();
        list.reset(next);
    }

    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) throw NetError("Connessione non riuscita: libcurl non disponibile");
    CURL* c = easy.get();
    Transfer t;
    t.max_body = opt.max_body;
    t.read_timeout = opt.read_timeout;
    t.abort = opt.abort;
    t.total_timeout = opt.total_timeout;
    t.easy = c;
    char err[CURL_ERROR_SIZE] = {0};

    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    if (form_body) {
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(form_body->size()));
        curl_easy_setopt(c, CURLOPT_COPYPOSTFIELDS, form_body->c_str());
    } else {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (is_loopback(parts.host)) curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, list.get());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(opt.connect_timeout.count()));
    // A backstop beside the progress callback's check, one second later.
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(opt.total_timeout.count() + 1000));
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(opt.max_body));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, err);

    CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK) {
        if (t.aborted) throw NetError(CANCELLED);
        if (t.too_large || rc == CURLE_FILESIZE_EXCEEDED) throw NetError(TOO_LARGE);
        if (t.total_timed_out) throw NetTimeout(timeout_text(opt.total_timeout));
        if (t.read_timed_out) throw NetTimeout(timeout_text(opt.read_timeout));
        std::string reason = err[0] ? trim(err) : curl_easy_strerror(rc);
        reason = utf8_repair(reason);
        if (rc == CURLE_OPERATION_TIMEDOUT) {
            if (t.connected) throw NetTimeout(timeout_text(opt.total_timeout));
            throw NetTimeout("Connessione non riuscita: il server non risponde (" + reason + ")");
        }
        // A connection that broke after it was made may come whole if asked again.
        if (is_connect_failure(rc)) throw NetError(network_failure_text(rc, reason));
        throw NetDropped(network_failure_text(rc, reason));
    }
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) {
        HttpStatusError e(status, utf8_prefix(utf8_repair(t.body), opt.error_body_chars),
                          std::move(t.retry_after));
        char* location = nullptr;
        if (status >= 300 && status <= 399 &&
            curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
            e.set_location(utf8_repair(location));
        throw e;
    }
    return Response{status, std::move(t.body)};
}

}  // namespace

Response http_get(const std::string& url, const Headers& headers, const GetOptions& opt) {
    return send(url, headers, opt, nullptr);
}

Response http_post_form(const std::string& url, Headers headers, const Form& form,
                        const GetOptions& opt) {
    std::string body;
    for (const auto& [name, value] : form) {
        if (!body.empty()) body += "&";
        body += form_encode(name) + "=" + form_encode(value);
    }
    headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    return send(url, headers, opt, &body);
}

}  // namespace rr::net
