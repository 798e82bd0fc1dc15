// The packaged library is built with these; its types must match.
#define CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_ZLIB_SUPPORT
#define CPPHTTPLIB_BROTLI_SUPPORT
#include "sources/service_fakes.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>

#include "base/dates.h"
#include "net/answer_gate.h"
#include "net/json.h"

namespace rr::test {

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool all_digits(const std::string& s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// A numeric id as a JSON number, as the services send theirs.
Json id_json(const std::string& id) {
    if (all_digits(id) && id.size() < 15) return std::stoll(id);
    return id;
}

int to_int(const std::string& s, int def) {
    if (s.empty()) return def;
    try {
        return std::stoi(s);
    } catch (const std::exception&) {
        return def;
    }
}

bool truthy(const std::string& s) { return lower(s) == "true" || s == "1"; }

bool ends_with(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() &&
           s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string today_text() { return day_from_today(0); }

// The stay touches [from, to] (either end open when empty).
bool overlaps(const Stay& s, const std::string& from, const std::string& to) {
    if (!from.empty() && s.checkout < from) return false;
    if (!to.empty() && s.checkin > to) return false;
    return true;
}

FakeAnswer json_answer(const Json& j, int status = 200) { return {status, j.dump()}; }

// One page of items out of all, and whether more follow.
template <class T>
std::vector<T> page_of(const std::vector<T>& all, std::size_t start, std::size_t size, bool& more) {
    std::vector<T> out;
    for (std::size_t i = start; i < all.size() && out.size() < size; ++i) out.push_back(all[i]);
    more = start + out.size() < all.size();
    return out;
}

std::string bearer(const SeenRequest& r) {
    std::string h = r.header("authorization");
    const std::string prefix = "Bearer ";
    return h.rfind(prefix, 0) == 0 ? h.substr(prefix.size()) : std::string();
}

}  // namespace

std::string day_from_today(int days) { return iso_date(add_days(today(), days)); }

std::vector<Stay> stays_for(const std::string& property, const std::string& prefix, int n,
                            int first_day) {
    std::vector<Stay> out;
    for (int i = 1; i <= n; ++i) {
        Stay s;
        s.id = prefix + std::to_string(i);
        s.property = property;
        s.checkin = day_from_today(first_day + 3 * (i - 1));
        s.checkout = day_from_today(first_day + 3 * (i - 1) + 2);
        s.first = "Ospite";
        s.last = std::to_string(i);
        s.adults = 1 + i % 4;
        s.children = i % 3;
        s.total = 100 + i;
        out.push_back(s);
    }
    return out;
}

std::string SeenRequest::param(const std::string& name) const {
    auto it = query.find(name);
    return it == query.end() ? std::string() : it->second;
}

std::vector<std::string> SeenRequest::params(const std::string& name) const {
    std::vector<std::string> out;
    auto [b, e] = query.equal_range(name);
    for (auto it = b; it != e; ++it) out.push_back(it->second);
    return out;
}

std::string SeenRequest::header(const std::string& lower_name) const {
    auto it = headers.find(lower_name);
    return it == headers.end() ? std::string() : it->second;
}

struct ServiceFake::Impl {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::vector<SeenRequest> log;                  // under mu_
    std::vector<std::string> holds;                // under mu_
    std::vector<Fault> faults;                     // under mu_
    std::function<void(const SeenRequest&)> hook;  // under mu_
    AnswerGate gate;
};

ServiceFake::ServiceFake() : impl_(std::make_unique<Impl>()) {}

ServiceFake::~ServiceFake() = default;

void ServiceFake::start() {
    auto handle = [this](const httplib::Request& req, httplib::Response& res) {
        SeenRequest r;
        r.method = req.method;
        r.path = req.path;
        // From the address alone: a form body also lands in req.params.
        if (std::size_t q = req.target.find('?'); q != std::string::npos) {
            httplib::Params query;
            httplib::detail::parse_query_text(req.target.substr(q + 1), query);
            for (const auto& [k, v] : query) r.query.emplace(k, v);
        }
        for (const auto& [k, v] : req.headers) r.headers[lower(k)] = v;
        if (req.method == "POST") {
            httplib::Params form;
            httplib::detail::parse_query_text(req.body, form);
            for (const auto& [k, v] : form) r.form[k] = v;
        }
        bool held = false;
        std::optional<Fault> fault;
        std::function<void(const SeenRequest&)> hook;
        {
            std::lock_guard lock(mu_);
            impl_->log.push_back(r);
            for (const std::string& suffix : impl_->holds) held = held || ends_with(r.path, suffix);
            for (Fault& f : impl_->faults) {
                if (f.times == 0 || !ends_with(r.path, f.suffix)) continue;
                if (!f.param.empty() && r.param(f.param) != f.value) continue;
                if (f.times > 0) --f.times;
                fault = f;
                break;
            }
            hook = impl_->hook;
        }
        if (held && !impl_->gate.pass()) return;
        if (hook) hook(r);
        if (fault && fault->status == 0) {
            // Headers promise a body that never comes: the client sees the
            // connection close mid-answer.
            res.status = 200;
            res.set_content_provider(
                1000, "application/json",
                [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
            return;
        }
        if (fault) {
            res.status = fault->status;
            if (!fault->retry_after.empty()) res.set_header("Retry-After", fault->retry_after);
            res.set_content(R"({"error":"fault"})", "application/json");
            return;
        }
        FakeAnswer a = answer(r);
        res.status = a.status;
        res.set_content(a.body, "application/json");
    };
    impl_->server.Get(".*", handle);
    impl_->server.Post(".*", handle);
    impl_->port = impl_->server.bind_to_any_port("127.0.0.1");
    if (impl_->port <= 0) throw std::runtime_error("service fake: no port");
    impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
    while (!impl_->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void ServiceFake::fail(Fault f) {
    std::lock_guard lock(mu_);
    impl_->faults.push_back(std::move(f));
}

void ServiceFake::on_request(std::function<void(const SeenRequest&)> f) {
    std::lock_guard lock(mu_);
    impl_->hook = std::move(f);
}

void ServiceFake::stop() {
    impl_->gate.close();
    impl_->server.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

std::string ServiceFake::host() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }

void ServiceFake::set_stays(std::vector<Stay> s) {
    std::lock_guard lock(mu_);
    stays_ = std::move(s);
}

void ServiceFake::set_properties(std::vector<Property> p) {
    std::lock_guard lock(mu_);
    properties_ = std::move(p);
}

void ServiceFake::require_token(const std::string& client_id, const std::string& secret) {
    std::lock_guard lock(mu_);
    token_required_ = true;
    client_id_ = client_id;
    secret_ = secret;
}

void ServiceFake::expire_tokens() {
    std::lock_guard lock(mu_);
    live_tokens_.clear();
}

int ServiceFake::tokens_issued() const {
    std::lock_guard lock(mu_);
    return issued_;
}

std::vector<SeenRequest> ServiceFake::requests() const {
    std::lock_guard lock(mu_);
    return impl_->log;
}

void ServiceFake::hold(const std::string& suffix) {
    std::lock_guard lock(mu_);
    impl_->holds.push_back(suffix);
}

void ServiceFake::release() { impl_->gate.release(); }

bool ServiceFake::wait_held(int n) { return impl_->gate.wait_held(n); }

std::vector<SeenRequest> ServiceFake::requests_to(const std::string& suffix) const {
    std::vector<SeenRequest> out;
    for (const SeenRequest& r : requests())
        if (ends_with(r.path, suffix)) out.push_back(r);
    return out;
}

std::string ServiceFake::issue_token() {
    std::string t = "access-" + std::to_string(++issued_);
    live_tokens_.push_back(t);
    return t;
}

bool ServiceFake::token_live(const std::string& t) const {
    return std::find(live_tokens_.begin(), live_tokens_.end(), t) != live_tokens_.end();
}

FakeAnswer ServiceFake::refused() { return {401, R"({"error":"Unauthorized"})"}; }

// ---------------------------------------------------------------- Lodgify

namespace {

const char* lodgify_status(StayKind k) {
    switch (k) {
        case StayKind::cancelled:
            return "Declined";
        case StayKind::enquiry:
            return "Tentative";
        default:
            return "Booked";
    }
}

Json lodgify_v2(const Stay& s) {
    return Json{
        {"id", id_json(s.id)},
        {"arrival", s.checkin},
        {"departure", s.checkout},
        {"property_id", id_json(s.property)},
        {"status", lodgify_status(s.kind)},
        {"is_deleted", false},
        {"guest", {{"id", "g-" + s.id}, {"name", s.guest()}, {"email", "x@example.com"}}},
        {"rooms", Json::array({{{"room_type_id", 1},
                                {"guest_breakdown",
                                 {{"adults", s.adults}, {"children", s.children}, {"infants", 0}}},
                                {"people", s.adults + s.children}}})},
        {"total_amount", s.total},
        {"amount_paid", s.total - s.commission},
        {"currency_code", s.currency},
        {"source", s.channel},
        {"source_text", s.code.empty() ? s.channel : s.channel + " " + s.code}};
}

Json lodgify_v1(const Stay& s) {
    return Json{{"id", id_json(s.id)},
                {"property_id", id_json(s.property)},
                {"arrival", s.checkin},
                {"departure", s.checkout},
                {"status", lodgify_status(s.kind)},
                {"guest_name", s.guest()},
                {"adults", s.adults},
                {"children", s.children},
                {"total_amount", s.total},
                {"source", s.channel}};
}

}  // namespace

LodgifyFake::LodgifyFake() { start(); }
LodgifyFake::~LodgifyFake() { stop(); }

FakeAnswer LodgifyFake::answer(const SeenRequest& r) {
    if (r.header("x-apikey") != key) return refused();
    std::lock_guard lock(mu_);
    const std::string today = today_text();
    if (r.path == "/v2/properties") {
        int page = std::max(1, to_int(r.param("page"), 1));
        int size = std::clamp(to_int(r.param("size"), 50), 1, 50);
        bool more = false;
        auto rows = page_of(properties_, static_cast<std::size_t>((page - 1) * size),
                            static_cast<std::size_t>(size), more);
        Json items = Json::array();
        for (const Property& p : rows) items.push_back({{"id", id_json(p.id)}, {"name", p.name}});
        Json count = truthy(r.param("includeCount")) ? Json(properties_.size()) : Json(nullptr);
        return json_answer({{"count", count}, {"items", items}});
    }
    if (r.path == "/v2/reservations/bookings" && v2_list) {
        std::string filter = r.param("stayFilter").empty() ? "Upcoming" : r.param("stayFilter");
        std::vector<Stay> chosen;
        for (const Stay& s : stays_) {
            if (s.kind == StayKind::blocked) continue;  // closures are no bookings
            bool keep = filter == "All" || (filter == "Upcoming" && s.checkin >= today) ||
                        (filter == "Historic" && s.checkout < today) ||
                        (filter == "Current" && s.checkin <= today && s.checkout >= today);
            if (keep) chosen.push_back(s);
        }
        int page = std::max(1, to_int(r.param("page"), 1));
        int size = std::clamp(to_int(r.param("size"), 50), 1, 50);
        bool more = false;
        auto rows = page_of(chosen, static_cast<std::size_t>((page - 1) * size),
                            static_cast<std::size_t>(size), more);
        Json items = Json::array();
        for (const Stay& s : rows) items.push_back(lodgify_v2(s));
        Json count = truthy(r.param("includeCount")) ? Json(chosen.size()) : Json(nullptr);
        return json_answer({{"count", count}, {"items", items}});
    }
    if (r.path == "/v1/reservation") {
        std::vector<Stay> chosen;
        for (const Stay& s : stays_)
            if (s.kind != StayKind::blocked &&
                overlaps(s, r.param("periodStart"), r.param("periodEnd")))
                chosen.push_back(s);
        int offset = std::max(0, to_int(r.param("offset"), 0));
        int limit = std::clamp(to_int(r.param("limit"), 10), 1, 50);
        bool more = false;
        auto rows = page_of(chosen, static_cast<std::size_t>(offset),
                            static_cast<std::size_t>(limit), more);
        Json items = Json::array();
        for (const Stay& s : rows) items.push_back(lodgify_v1(s));
        return json_answer({{"total", chosen.size()}, {"items", items}});
    }
    return {404, R"({"message":"Not found"})"};
}

// ---------------------------------------------------------------- Smoobu

SmoobuFake::SmoobuFake() { start(); }
SmoobuFake::~SmoobuFake() { stop(); }

FakeAnswer SmoobuFake::answer(const SeenRequest& r) {
    if (r.header("api-key") != key) return {401, R"({"title":"Unauthorized"})"};
    std::lock_guard lock(mu_);
    if (r.path == "/api/apartments") {
        Json list = Json::array();
        for (const Property& p : properties_)
            list.push_back({{"id", id_json(p.id)}, {"name", p.name}});
        return json_answer({{"apartments", list}});
    }
    if (r.path == "/api/reservations") {
        bool cancellations = truthy(r.param("showCancellation"));
        bool exclude_blocked = truthy(r.param("excludeBlocked"));
        std::vector<Stay> chosen;
        for (const Stay& s : stays_) {
            if (s.kind == StayKind::enquiry) continue;  // Smoobu keeps no enquiries
            if (s.kind == StayKind::cancelled && !cancellations) continue;
            if (s.kind == StayKind::blocked && exclude_blocked) continue;
            if (!overlaps(s, r.param("from"), r.param("to"))) continue;
            chosen.push_back(s);
        }
        int page = std::max(1, to_int(r.param("page"), 1));
        int size = std::clamp(to_int(r.param("pageSize"), 25), 1, 100);
        bool more = false;
        auto rows = page_of(chosen, static_cast<std::size_t>((page - 1) * size),
                            static_cast<std::size_t>(size), more);
        Json list = Json::array();
        for (const Stay& s : rows) {
            bool blocked = s.kind == StayKind::blocked;
            list.push_back(
                {{"id", id_json(s.id)},
                 {"reference-id", s.code.empty() ? "REF" + s.id : s.code},
                 {"type", s.kind == StayKind::cancelled ? "cancellation" : "reservation"},
                 {"arrival", s.checkin},
                 {"departure", s.checkout},
                 {"created-at", s.checkin + " 10:00"},
                 {"apartment", {{"id", id_json(s.property)}, {"name", "Apt " + s.property}}},
                 {"channel", {{"id", 1}, {"name", blocked ? "Blocked channel" : s.channel}}},
                 {"guest-name", blocked ? "" : s.guest()},
                 {"email", "x@example.com"},
                 {"adults", blocked ? 0 : s.adults},
                 {"children", blocked ? 0 : s.children},
                 {"price", blocked ? 0.0 : s.total},
                 {"prepayment", blocked ? 0.0 : s.total - s.commission},
                 {"is-blocked-booking", blocked}});
        }
        std::size_t pages =
            (chosen.size() + static_cast<std::size_t>(size) - 1) / static_cast<std::size_t>(size);
        return json_answer({{"page_count", pages},
                            {"page_size", size},
                            {"total_items", chosen.size()},
                            {"page", page},
                            {"bookings", list}});
    }
    return {404, R"({"title":"Not Found"})"};
}

// ---------------------------------------------------------------- Beds24

namespace {

const char* beds24_status(StayKind k) {
    switch (k) {
        case StayKind::cancelled:
            return "cancelled";
        case StayKind::blocked:
            return "black";
        case StayKind::enquiry:
            return "inquiry";
        default:
            return "confirmed";
    }
}

}  // namespace

Beds24Fake::Beds24Fake() { start(); }
Beds24Fake::~Beds24Fake() { stop(); }

FakeAnswer Beds24Fake::answer(const SeenRequest& r) {
    std::lock_guard lock(mu_);
    if (r.path == "/v2/authentication/token") {
        if (!token_required_ || r.header("refreshtoken") != client_id_)
            return {401, R"({"success":false,"code":401,"error":"Invalid refresh token"})"};
        return json_answer({{"token", issue_token()}, {"expiresIn", token_lifetime}});
    }
    std::string token = r.header("token");
    if (token.empty() || (token_required_ && !token_live(token)))
        return {401, R"({"success":false,"code":401,"error":"Token is missing or invalid"})"};
    if (r.path == "/v2/properties") {
        Json list = Json::array();
        for (const Property& p : properties_)
            list.push_back({{"id", id_json(p.id)}, {"name", p.name}});
        return json_answer({{"success", true},
                            {"type", "property"},
                            {"count", list.size()},
                            {"pages", {{"nextPageExists", false}, {"nextPageLink", nullptr}}},
                            {"data", list}});
    }
    if (r.path == "/v2/bookings") {
        std::vector<std::string> statuses;
        for (const std::string& v : r.params("status")) {
            std::size_t start = 0;
            while (start <= v.size()) {
                std::size_t comma = v.find(',', start);
                statuses.push_back(
                    v.substr(start, comma == std::string::npos ? comma : comma - start));
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        }
        bool filtered = !statuses.empty() || !r.param("arrivalFrom").empty() ||
                        !r.param("arrivalTo").empty() || !r.param("departureFrom").empty() ||
                        !r.param("departureTo").empty() || !r.param("modifiedFrom").empty();
        const std::string today = today_text();
        std::vector<Stay> chosen;
        for (const Stay& s : stays_) {
            std::string st = beds24_status(s.kind);
            if (statuses.empty()
                    ? st == "cancelled"
                    : std::find(statuses.begin(), statuses.end(), st) == statuses.end())
                continue;
            if (!filtered && s.checkin < today) continue;  // no filter: upcoming only
            if (!r.param("arrivalFrom").empty() && s.checkin < r.param("arrivalFrom")) continue;
            if (!r.param("arrivalTo").empty() && s.checkin > r.param("arrivalTo")) continue;
            if (!r.param("departureFrom").empty() && s.checkout < r.param("departureFrom"))
                continue;
            if (!r.param("departureTo").empty() && s.checkout > r.param("departureTo")) continue;
            chosen.push_back(s);
        }
        int page = std::max(1, to_int(r.param("page"), 1));
        bool more = false;
        auto rows = page_of(chosen, static_cast<std::size_t>((page - 1) * 100), 100, more);
        Json list = Json::array();
        for (const Stay& s : rows)
            list.push_back({{"id", id_json(s.id)},
                            {"propertyId", id_json(s.property)},
                            {"roomId", 1},
                            {"status", beds24_status(s.kind)},
                            {"arrival", s.checkin},
                            {"departure", s.checkout},
                            {"numAdult", s.adults},
                            {"numChild", s.children},
                            {"firstName", s.first},
                            {"lastName", s.last},
                            {"email", "x@example.com"},
                            {"price", s.total},
                            {"commission", s.commission},
                            {"referer", s.channel},
                            {"apiSource", s.channel},
                            {"apiReference", s.code}});
        Json link =
            more ? Json(base() + "/bookings?page=" + std::to_string(page + 1)) : Json(nullptr);
        return json_answer({{"success", true},
                            {"type", "booking"},
                            {"count", list.size()},
                            {"pages", {{"nextPageExists", more}, {"nextPageLink", link}}},
                            {"data", list}});
    }
    return {404, R"({"success":false,"code":404,"error":"Not found"})"};
}

// ---------------------------------------------------------------- Hostaway

namespace {

const char* hostaway_status(StayKind k) {
    switch (k) {
        case StayKind::cancelled:
            return "cancelled";
        case StayKind::enquiry:
            return "inquiry";
        case StayKind::blocked:
            return "ownerStay";
        default:
            return "new";
    }
}

}  // namespace

HostawayFake::HostawayFake() { start(); }
HostawayFake::~HostawayFake() { stop(); }

FakeAnswer HostawayFake::answer(const SeenRequest& r) {
    std::lock_guard lock(mu_);
    if (r.path == "/v1/accessTokens") {
        auto f = [&](const char* k) {
            auto it = r.form.find(k);
            return it == r.form.end() ? std::string() : it->second;
        };
        if (r.method != "POST" || f("grant_type") != "client_credentials" ||
            f("scope") != "general" || f("client_id") != client_id_ ||
            f("client_secret") != secret_)
            return {403, R"({"status":"fail","message":"Invalid client credentials"})"};
        return json_answer({{"token_type", "Bearer"},
                            {"expires_in", token_lifetime},
                            {"access_token", issue_token()}});
    }
    std::string token = bearer(r);
    if (token.empty() || (token_required_ && !token_live(token)))
        return {403, R"({"status":"fail","message":"Unauthorized"})"};
    int offset = std::max(0, to_int(r.param("offset"), 0));
    int limit = std::clamp(to_int(r.param("limit"), 100), 1, 100);
    if (r.path == "/v1/listings") {
        bool more = false;
        auto rows = page_of(properties_, static_cast<std::size_t>(offset),
                            static_cast<std::size_t>(limit), more);
        Json list = Json::array();
        for (const Property& p : rows)
            list.push_back(
                {{"id", id_json(p.id)}, {"name", p.name}, {"internalListingName", p.name}});
        return json_answer({{"status", "success"}, {"result", list}});
    }
    if (r.path == "/v1/reservations") {
        std::vector<Stay> chosen;
        for (const Stay& s : stays_) {
            if (!r.param("listingId").empty() && s.property != r.param("listingId")) continue;
            if (!r.param("arrivalStartDate").empty() && s.checkin < r.param("arrivalStartDate"))
                continue;
            if (!r.param("arrivalEndDate").empty() && s.checkin > r.param("arrivalEndDate"))
                continue;
            if (!r.param("departureStartDate").empty() &&
                s.checkout < r.param("departureStartDate"))
                continue;
            if (!r.param("departureEndDate").empty() && s.checkout > r.param("departureEndDate"))
                continue;
            chosen.push_back(s);
        }
        bool more = false;
        auto rows = page_of(chosen, static_cast<std::size_t>(offset),
                            static_cast<std::size_t>(limit), more);
        Json list = Json::array();
        for (const Stay& s : rows)
            list.push_back({{"id", id_json(s.id)},
                            {"listingMapId", id_json(s.property)},
                            {"channelId", 2000},
                            {"channelName", s.channel},
                            {"reservationId", s.code.empty() ? "R-" + s.id : s.code},
                            {"channelReservationId", s.code.empty() ? "R-" + s.id : s.code},
                            {"guestName", s.guest()},
                            {"guestFirstName", s.first},
                            {"guestLastName", s.last},
                            {"guestEmail", "x@example.com"},
                            {"numberOfGuests", s.adults + s.children},
                            {"adults", s.adults},
                            {"children", s.children},
                            {"infants", nullptr},
                            {"arrivalDate", s.checkin},
                            {"departureDate", s.checkout},
                            {"totalPrice", s.total + s.taxes},
                            {"taxAmount", s.taxes > 0 ? Json(s.taxes) : Json(nullptr)},
                            {"channelCommissionAmount", s.commission},
                            {"cleaningFee", s.cleaning},
                            {"currency", s.currency},
                            {"status", hostaway_status(s.kind)}});
        return json_answer({{"status", "success"}, {"result", list}});
    }
    return {404, R"({"status":"fail","message":"Not found"})"};
}

// ---------------------------------------------------------------- Guesty

namespace {

const char* guesty_status(StayKind k) {
    switch (k) {
        case StayKind::cancelled:
            return "canceled";
        case StayKind::enquiry:
            return "inquiry";
        case StayKind::blocked:
            return "declined";
        default:
            return "confirmed";
    }
}

}  // namespace

GuestyFake::GuestyFake() { start(); }
GuestyFake::~GuestyFake() { stop(); }

FakeAnswer GuestyFake::answer(const SeenRequest& r) {
    std::lock_guard lock(mu_);
    if (r.path == "/oauth2/token") {
        auto f = [&](const char* k) {
            auto it = r.form.find(k);
            return it == r.form.end() ? std::string() : it->second;
        };
        if (r.method != "POST" || f("grant_type") != "client_credentials" ||
            f("scope") != "open-api" || f("client_id") != client_id_ ||
            f("client_secret") != secret_)
            return {401, R"({"error":"invalid_client"})"};
        return json_answer({{"token_type", "Bearer"},
                            {"expires_in", token_lifetime},
                            {"access_token", issue_token()},
                            {"scope", "open-api"}});
    }
    std::string token = bearer(r);
    if (token.empty() || (token_required_ && !token_live(token))) return refused();
    int skip = std::max(0, to_int(r.param("skip"), 0));
    int limit = std::clamp(to_int(r.param("limit"), 25), 1, 100);
    if (r.path == "/v1/listings") {
        bool more = false;
        auto rows = page_of(properties_, static_cast<std::size_t>(skip),
                            static_cast<std::size_t>(limit), more);
        Json list = Json::array();
        for (const Property& p : rows)
            list.push_back({{"_id", p.id}, {"title", p.name}, {"nickname", p.name}});
        return json_answer(
            {{"results", list}, {"count", properties_.size()}, {"limit", limit}, {"skip", skip}});
    }
    if (r.path == "/v1/reservations") {
        // Filters are taken as given by the caller but not applied here:
        // the program must leave records outside its window out itself.
        bool money = r.param("fields").find("money") != std::string::npos;
        bool more = false;
        auto rows =
            page_of(stays_, static_cast<std::size_t>(skip), static_cast<std::size_t>(limit), more);
        Json list = Json::array();
        for (const Stay& s : rows) {
            Json rec = {
                {"_id", s.id},
                {"listingId", s.property},
                {"confirmationCode", s.code.empty() ? "GY-" + s.id : s.code},
                {"guestyConfirmationCode", "GY-" + s.id},
                {"checkIn", s.checkin + "T15:00:00.000Z"},
                {"checkOut", s.checkout + "T10:00:00.000Z"},
                {"checkInDateLocalized", s.checkin},
                {"checkOutDateLocalized", s.checkout},
                {"status", guesty_status(s.kind)},
                {"guest", {{"fullName", s.guest()}, {"firstName", s.first}, {"lastName", s.last}}},
                {"guestsCount", s.adults + s.children},
                {"source", s.channel},
                {"integration", {{"platform", lower(s.channel)}}}};
            if (money)
                rec["money"] = {{"hostPayout", s.total - s.commission},
                                {"subTotalPrice", s.total},
                                {"fareAccommodation", s.total - s.cleaning},
                                {"fareCleaning", s.cleaning},
                                {"totalPaid", s.total + s.taxes},
                                {"currency", s.currency}};
            list.push_back(rec);
        }
        return json_answer(
            {{"results", list}, {"count", stays_.size()}, {"limit", limit}, {"skip", skip}});
    }
    return {404, R"({"message":"Not found"})"};
}

// ---------------------------------------------------------------- Octorate

OctorateFake::OctorateFake() { start(); }
OctorateFake::~OctorateFake() { stop(); }

FakeAnswer OctorateFake::answer(const SeenRequest& r) {
    std::lock_guard lock(mu_);
    const std::string root = "/connect/rest/v1";
    if (r.path == root + "/identity/apilogin") {
        auto f = [&](const char* k) {
            auto it = r.form.find(k);
            return it == r.form.end() ? std::string() : it->second;
        };
        if (r.method != "POST" || f("client_id") != client_id_ || f("client_secret") != secret_)
            return {401, R"({"error":"invalid_client"})"};
        return json_answer({{"access_token", issue_token()}, {"expires_in", token_lifetime}});
    }
    std::string token = bearer(r);
    if (token.empty() || (token_required_ && !token_live(token))) return refused();
    if (r.path == root + "/accommodation") {
        Json list = Json::array();
        for (const Property& p : properties_)
            list.push_back({{"id", id_json(p.id)}, {"name", p.name}});
        if (bare_accommodations) return json_answer(list);
        return json_answer({{"data", list}});
    }
    const std::string prefix = root + "/reservation/";
    if (r.path.rfind(prefix, 0) == 0) {
        std::string acc = r.path.substr(prefix.size());
        std::vector<Stay> chosen;
        for (const Stay& s : stays_)
            if (s.property == acc && s.kind != StayKind::blocked && s.kind != StayKind::enquiry &&
                overlaps(s, r.param("startDate"), r.param("endDate")))
                chosen.push_back(s);
        int page = std::max(0, to_int(r.param("page"), 0));
        int size = std::clamp(to_int(r.param("size"), 10), 1, 100);
        bool more = false;
        auto rows = page_of(chosen, static_cast<std::size_t>(page * size),
                            static_cast<std::size_t>(size), more);
        Json list = Json::array();
        for (const Stay& s : rows) {
            const char* status = s.kind == StayKind::cancelled ? "CANCELLED" : "CONFIRMED";
            list.push_back({{"id", id_json(s.id)},
                            {"refer", s.code.empty() ? "OCT-" + s.id : s.code},
                            {"status", status},
                            {"checkin", s.checkin + "T14:00:00"},
                            {"checkout", s.checkout + "T10:00:00"},
                            {"totalGross", s.total},
                            {"roomGross", s.total - s.cleaning},
                            {"channelName", s.channel},
                            {"accommodation", {{"id", id_json(acc)}}}});
        }
        return json_answer(
            {{"data", list}, {"page", {{"page", page}, {"size", size}, {"total", chosen.size()}}}});
    }
    return {404, R"({"error":"Not found"})"};
}

}  // namespace rr::test
