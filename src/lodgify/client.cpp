#include "lodgify/client.h"

#include "base/text.h"
#include "store/schema.h"

namespace rr {

namespace {

SourceConnection source_connection(const LodgifyConnection& c, std::chrono::milliseconds timeout) {
    SourceConnection out;
    out.key = trim(c.key);
    out.base = lodgify_base(c.base);
    out.timeout = timeout;
    out.max_body = c.max_body;
    out.abort = c.abort;
    return out;
}

}  // namespace

const SourceDescription& lodgify_source() {
    static const SourceDescription d = [] {
        SourceDescription s;
        s.name = "Lodgify";
        s.title = "Lodgify";
        s.missing_key = NO_KEY;
        s.no_endpoint = NO_ENDPOINT;
        s.auth_header = "X-ApiKey";
        s.property_paths = {"/v2/properties", "/v1/properties", "/properties"};
        s.booking_paths = {"/v2/reservations/bookings", "/v2/reservations",
                           "/v1/reservations/bookings", "/v1/bookings", "/bookings"};
        s.list_keys = {"items", "results", "data", "properties", "bookings", "reservations"};
        s.blank_is_empty = true;
        s.log_table = "lodgify_sync_log";
        s.mapping_table = "lodgify_property_mapping";
        s.mapping_id = "lodgify_id";
        s.mapping_name = "lodgify_name";
        s.properties_table = "lodgify_properties";
        s.properties_id = "lodgify_id";
        s.label_cut_last = true;
        return s;
    }();
    return d;
}

void lodgify_log(Store& s, const std::string& level, const std::string& message) {
    source_log(s, lodgify_source(), level, message);
}

std::string lodgify_redact(std::string text, std::string_view secret) {
    SourceConnection c;
    c.key = std::string(secret);
    return source_redact(std::move(text), c);
}

std::string lodgify_base(std::string_view base_field) {
    // An empty field, or one of slashes alone, is the documented address, as
    // it is saved.
    std::string base = source_base(base_field);
    return base.empty() ? std::string(LODGIFY_BASE_URL) : base;
}

std::string lodgify_url(std::string_view base_field, std::string_view path, const Query& params) {
    return source_url(lodgify_base(base_field), path, params);
}

Json lodgify_request(const LodgifyConnection& c, std::string_view path, const Query& params,
                     std::optional<std::chrono::milliseconds> timeout, long* status) {
    return source_request(lodgify_source(), source_connection(c, timeout.value_or(c.timeout)), path,
                          params, status);
}

Json lodgify_items(const Json& data) { return source_items(lodgify_source(), data); }

EndpointAnswer lodgify_try_endpoints(const LodgifyConnection& c,
                                     const std::vector<std::string>& paths, const Query& params,
                                     const std::string& first_failure) {
    return source_try(lodgify_source(), source_connection(c, c.timeout), paths, params, c.abort, {},
                      first_failure);
}

}  // namespace rr
