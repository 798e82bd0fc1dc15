// Requests to the Lodgify API: the address and query, the three headers, the
// decoding of the answer, the records inside any envelope, and the fall-back
// across alternative paths. No store and no shared state: safe to call from
// a worker thread.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/http.h"
#include "net/json.h"

namespace rr {

inline constexpr const char* NO_KEY = "Inserisci la API Key Lodgify";
inline constexpr const char* NO_ENDPOINT = "Nessun endpoint Lodgify ha risposto.";
inline constexpr std::chrono::seconds LODGIFY_TIMEOUT{30};

// What a request needs from the tab's fields. Tests shorten the time-out and
// the size limit.
struct LodgifyConnection {
    std::string key;   // trimmed before use
    std::string base;  // trimmed, default when empty, trailing "/" removed
    std::chrono::milliseconds timeout = LODGIFY_TIMEOUT;
    std::size_t max_body = net::MAX_BODY;
    // Stops a request under way when set (the window's "Annulla").
    const std::atomic<bool>* abort = nullptr;
};

// Query entries in order; a null value or one whose text form is empty is
// left out.
using Query = std::vector<std::pair<std::string, Json>>;

std::string lodgify_base(std::string_view base_field);
// Base, one "/", the path without its leading "/", then the query if any.
std::string lodgify_url(std::string_view base_field, std::string_view path, const Query& params);

// Decoded answer (an empty object for a blank body). Throws std::runtime_error
// subclasses whose what() is the Italian text; the key never appears in it.
Json lodgify_request(const LodgifyConnection& c, std::string_view path, const Query& params = {},
                     std::optional<std::chrono::milliseconds> timeout = std::nullopt);

// The records of an answer, whatever its envelope. Never fails.
Json lodgify_items(const Json& data);

struct EndpointAnswer {
    Json data;
    std::string path;
};

// The first path that answers. Fails with NO_ENDPOINT and the last four
// "{path}: {error}" lines.
EndpointAnswer lodgify_try_endpoints(const LodgifyConnection& c,
                                     const std::vector<std::string>& paths,
                                     const Query& params = {});

// Every occurrence of a non-empty secret replaced by "***".
std::string lodgify_redact(std::string text, std::string_view secret);

}  // namespace rr
