// The client itself may name its own functions.
rr::net::Response rr::net::http_get(const std::string& url, const Headers& h, const GetOptions& o);
