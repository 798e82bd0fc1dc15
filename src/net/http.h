// The one HTTP client of the program: GET requests to the booking services,
// and the POST that obtains an access token, over libcurl. Safe to use from
// any thread; it keeps no state between requests. Only the engine
// (sources/source.h) calls it, so that every request has its headers,
// redaction, limits and retries; a test of the build holds to that.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rr::net {

inline constexpr std::size_t MAX_BODY = 64u * 1024u * 1024u;
inline constexpr const char* BAD_ADDRESS = "Indirizzo API non valido: usa https://";
inline constexpr const char* TOO_LARGE = "Risposta troppo grande";
inline constexpr const char* CANCELLED = "Operazione annullata dall'utente.";
inline constexpr std::size_t ERROR_BODY_CHARS = 500;

// Every failure of a request; what() is the text shown to the user.
class NetError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The server did not answer in time.
class NetTimeout : public NetError {
  public:
    using NetError::NetError;
};

// The longest a request may last, whatever it receives meanwhile.
inline constexpr std::chrono::milliseconds REQUEST_LIMIT{120000};

inline constexpr const char* KEY_REFUSED =
    "La chiave API non è valida o non ha i permessi necessari.";

// "HTTP {code}: {body}"; for 401 and 403 "HTTP {code}: " KEY_REFUSED, then
// the body in brackets when there is one.
std::string http_status_text(long status, std::string_view body);

// The server answered outside 2xx: http_status_text of its status and body.
class HttpStatusError : public NetError {
  public:
    HttpStatusError(long status, std::string body, std::string retry_after = {});
    long status() const { return status_; }
    // The answer's Retry-After header as sent (seconds or an HTTP date),
    // empty when it had none.
    const std::string& retry_after() const { return retry_after_; }
    // The first characters of the answer (GetOptions::error_body_chars),
    // decoded as UTF-8.
    const std::string& body() const { return body_; }
    // Where a redirect (3xx) pointed, empty when it named nowhere.
    const std::string& location() const { return location_; }
    void set_location(std::string l) { location_ = std::move(l); }

  private:
    long status_;
    std::string body_;
    std::string location_;
    std::string retry_after_;
};

// The connection broke before a whole answer came (closed, reset, an empty
// reply): asking again may succeed.
class NetDropped : public NetError {
  public:
    using NetError::NetError;
};

using Headers = std::vector<std::pair<std::string, std::string>>;

struct GetOptions {
    // Waiting for the connection, and for each read of the answer.
    std::chrono::milliseconds connect_timeout{30000};
    std::chrono::milliseconds read_timeout{30000};
    std::size_t max_body = MAX_BODY;
    // Set from another thread to stop a request under way ("Annulla").
    const std::atomic<bool>* abort = nullptr;
    // Characters of a failed answer's body kept in HttpStatusError.
    std::size_t error_body_chars = ERROR_BODY_CHARS;
    // The whole request, however the answer trickles in.
    std::chrono::milliseconds total_timeout = REQUEST_LIMIT;
};

inline GetOptions timeouts(std::chrono::milliseconds t) {
    return GetOptions{t, t, MAX_BODY, nullptr};
}

struct Response {
    long status = 0;
    std::string body;  // raw bytes
};

// https://, or http:// to 127.0.0.1, ::1 or localhost only: the requests
// carry credentials in their headers.
bool address_allowed(std::string_view url);

// "+" for a space, %XX for every byte but letters, digits and "_.-~".
std::string form_encode(std::string_view text);

// Sends one GET with the given headers and no body, and returns the 2xx
// answer whole. Throws HttpStatusError for any other status, NetTimeout
// ("Tempo scaduto in attesa della risposta ({limit})") when the answer stalls
// for read_timeout or is not whole within total_timeout, and NetError when no
// answer could be had, with the texts "Connessione non riuscita: {reason}",
// BAD_ADDRESS and TOO_LARGE. TLS
// certificates and host names are always verified; redirects are not
// followed.
Response http_get(const std::string& url, const Headers& headers, const GetOptions& opt = {});

using Form = std::vector<std::pair<std::string, std::string>>;

// The one request that is not a GET: the form-encoded POST with which a
// service hands out an access token for client credentials. The same
// addresses, limits, failures and texts as http_get; the form goes in the
// body, never in the address.
Response http_post_form(const std::string& url, Headers headers, const Form& form,
                        const GetOptions& opt = {});

}  // namespace rr::net
