// A request made past the engine: what the check must refuse.
#include "net/http.h"

std::string fetch(const std::string& url) { return rr::net::http_get(url, {}).body; }
