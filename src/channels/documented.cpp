#include "channels/documented.h"

#include <functional>
#include <vector>

#include "base/text.h"
#include "sources/retry.h"

namespace rr {

namespace {

bool has_array(const Json& a, const char* member) {
    return a.is_object() && a.contains(member) && a[member].is_array();
}

// One documented list: where it is, how its pages are asked for, what a
// documented answer looks like and where its records are.
struct ListPlan {
    std::string path;
    std::function<ChannelQuery(std::size_t page)> query;
    PagingPlan paging;
    std::function<bool(const Json&)> documented;
    std::function<Json(const Json&)> items;
};

struct NotDocumented {};

// The first failure of the chain is the one kept.
void keep_first(std::string* failure, std::string_view path, const std::exception& e) {
    if (failure && failure->empty()) *failure = source_failure_line(path, e);
}

// The records of one list, or nothing when it is not there as documented:
// its first page refused as unknown (400, 404, 405) or shaped otherwise.
// Any other failure ends the run: after retries, a page that cannot be read
// is no reason to read an older list instead. failure gets the refusal's
// line, for the older request's text should it fail too.
std::optional<Json> read_list(const ChannelConnection& c, const ListPlan& plan,
                              std::atomic<bool>& cancel, const ChannelProgress& progress,
                              const RecordIdentity& identity, SourceRetries& retries,
                              std::string* failure) {
    try {
        PagedRecords got = read_pages(
            plan.paging,
            [&](std::size_t page) {
                if (cancel.load()) throw ChannelCancelled();
                if (progress)
                    progress(c.provider + ": richiesta " + plan.path + ", pagina " +
                             std::to_string(page + 1));
                Json answer =
                    retries.ask([&] { return channel_request(c, plan.path, plan.query(page)); });
                if (!plan.documented(answer)) throw NotDocumented{};
                return answer;
            },
            plan.items, identity);
        return std::move(got.records);
    } catch (const NotDocumented&) {
        return std::nullopt;
    } catch (const SourceCancelled&) {
        throw;
    } catch (const PagesIncomplete&) {
        throw;
    } catch (const std::exception& e) {
        if (cancel.load()) throw ChannelCancelled();
        if (source_refused_as_unknown(e)) {
            keep_first(failure, plan.path, e);
            return std::nullopt;
        }
        // Not even the first page: the run read nothing, and says why.
        if (source_retried_failure(e))
            throw PagesIncomplete(
                source_incomplete_text(0, std::nullopt, 1, source_failure_reason(e)) + "\n" +
                    e.what(),
                Json::array());
        throw;
    }
}

Json items_at(const Json& a, const char* member) { return a.at(member); }

std::string octorate_path(const ChannelConnection& c, const std::string& path) {
    return channel_versioned_path(c, path);
}

std::vector<ListPlan> plans_for(const ChannelConnection& c, const ChannelWindow& w,
                                std::atomic<bool>& cancel, const ChannelProgress& progress,
                                SourceRetries& retries, std::string* failure) {
    const std::string& p = c.provider;
    if (p == "Smoobu") {
        // page from 1, pageSize at most 100, page_count; cancellations only
        // when shown; blocked periods are listed (they are owner blocks).
        return {{"/reservations",
                 [w](std::size_t page) -> ChannelQuery {
                     return {{"from", w.start},
                             {"to", w.end},
                             {"showCancellation", "true"},
                             {"page", page + 1},
                             {"pageSize", 100}};
                 },
                 {100,
                  [](const Json& a) {
                      // page_count ends the list; total_items says how many it holds.
                      PageSignal sig = page_count_signal("page_count")(a);
                      sig.total = total_signal("total_items")(a).total;
                      return sig;
                  }},
                 [](const Json& a) { return has_array(a, "bookings") && a.contains("page_count"); },
                 [](const Json& a) { return items_at(a, "bookings"); }}};
    }
    if (p == "Beds24") {
        // 100 a page, pages.nextPageExists; cancelled ones only when asked.
        return {{"/bookings",
                 [w](std::size_t page) -> ChannelQuery {
                     return {{"departureFrom", w.start},
                             {"arrivalTo", w.end},
                             {"status",
                              Json::array({"new", "request", "confirmed", "cancelled", "black"})},
                             {"page", page + 1}};
                 },
                 {100, next_flag_signal("pages.nextPageExists", "pages.nextPageLink")},
                 [](const Json& a) { return has_array(a, "data") && a.contains("pages"); },
                 [](const Json& a) { return items_at(a, "data"); }}};
    }
    if (p == "Hostaway") {
        // limit and offset; the list ends with a short page.
        return {{"/reservations",
                 [w](std::size_t page) -> ChannelQuery {
                     return {{"departureStartDate", w.start},
                             {"arrivalEndDate", w.end},
                             {"limit", 100},
                             {"offset", page * 100}};
                 },
                 {100, total_signal("count")},
                 [](const Json& a) { return has_array(a, "result") && a.contains("status"); },
                 [](const Json& a) { return items_at(a, "result"); }}};
    }
    if (p == "Guesty") {
        // GET /v1/reservations (open-api-docs.guesty.com/docs/how-to-search-
        // for-reservations): limit at most 100 with skip and the total count;
        // filters a JSON list of {field, operator, value}; money only when
        // asked for with fields. Guesty marks this list deprecated, to be
        // removed on 1 March 2027 for GET /reservations-v3/search
        // (reference/reservationsV2List); the fall-back request stays.
        Json filters =
            Json::array({{{"field", "checkOut"}, {"operator", "$gte"}, {"value", w.start}},
                         {{"field", "checkIn"}, {"operator", "$lte"}, {"value", w.end}}});
        std::string fields =
            "_id listingId confirmationCode status checkIn checkOut checkInDateLocalized "
            "checkOutDateLocalized guest.fullName guestsCount source integration.platform "
            "money.subTotalPrice money.fareAccommodation money.fareCleaning money.currency";
        return {{"/reservations",
                 [filters, fields](std::size_t page) -> ChannelQuery {
                     return {{"limit", 100},
                             {"skip", page * 100},
                             {"fields", fields},
                             {"filters", filters.dump()}};
                 },
                 {100, total_signal("count"), PAGING_CAP, true},
                 [](const Json& a) { return has_array(a, "results") && a.contains("count"); },
                 [](const Json& a) { return items_at(a, "results"); }}};
    }
    if (p == "Octorate") {
        // Reservations are listed per accommodation: GET /connect/rest/v1/
        // reservation/{accommodationId}?type=STAY&startDate&endDate&page
        // (from 0)&size, records under "data" (api.octorate.com/connect;
        // independent clients page it by 100 until a short page).
        std::vector<ListPlan> out;
        if (cancel.load()) throw ChannelCancelled();
        if (progress) progress(c.provider + ": richiesta " + octorate_path(c, "/accommodation"));
        Json acc;
        try {
            acc =
                retries.ask([&] { return channel_request(c, octorate_path(c, "/accommodation")); });
        } catch (const SourceCancelled&) {
            throw;
        } catch (const std::exception& e) {
            if (cancel.load()) throw ChannelCancelled();
            if (source_refused_as_unknown(e)) {
                keep_first(failure, octorate_path(c, "/accommodation"), e);
                return {};
            }
            throw;
        }
        for (const Json& a : channel_items(acc)) {
            std::string id = json_text(channel_pick(a, {"id"}, ""));
            if (id.empty()) continue;
            out.push_back({octorate_path(c, "/reservation/" + id),
                           [w](std::size_t page) -> ChannelQuery {
                               return {{"type", "STAY"},
                                       {"startDate", w.start},
                                       {"endDate", w.end},
                                       {"page", page},
                                       {"size", 100}};
                           },
                           PagingPlan{},  // pages of 100, no signal: a short page ends
                           [](const Json& a2) { return has_array(a2, "data"); },
                           [id](const Json& a2) {
                               Json recs = a2.at("data");
                               // The accommodation of the path, where a record names none.
                               for (Json& r : recs)
                                   if (r.is_object() && !r.contains("accommodation"))
                                       r["accommodation"] = {{"id", id}};
                               return recs;
                           }});
        }
        return out;
    }
    return {};
}

ChannelQuery paged(const char* page_name, std::size_t page, std::size_t size, bool offset) {
    ChannelQuery q = {{"limit", size}};
    q.emplace_back(page_name, offset ? page * size : page + 1);
    return q;
}

std::optional<ListPlan> property_plan(const ChannelConnection& c) {
    const std::string& p = c.provider;
    if (p == "Beds24")
        return ListPlan{"/properties",
                        [](std::size_t page) -> ChannelQuery {
                            return {{"page", page + 1}};
                        },
                        {100, next_flag_signal("pages.nextPageExists", "pages.nextPageLink")},
                        [](const Json& a) { return has_array(a, "data") && a.contains("pages"); },
                        [](const Json& a) { return items_at(a, "data"); }};
    if (p == "Hostaway")
        return ListPlan{
            "/listings",
            [](std::size_t page) { return paged("offset", page, 100, true); },
            {100, total_signal("count")},
            [](const Json& a) { return has_array(a, "result") && a.contains("status"); },
            [](const Json& a) { return items_at(a, "result"); }};
    if (p == "Guesty")
        return ListPlan{
            "/listings",
            [](std::size_t page) { return paged("skip", page, 100, true); },
            {100, total_signal("count")},
            [](const Json& a) { return has_array(a, "results") && a.contains("count"); },
            [](const Json& a) { return items_at(a, "results"); }};
    if (p == "Octorate")
        // GET /connect/rest/v1/accommodation (api.octorate.com/connect/docs,
        // Property/retrieveAccommodations); independent clients read its
        // answer as a bare list, the OpenAPI wraps it in "data": both count.
        return ListPlan{octorate_path(c, "/accommodation"),
                        [](std::size_t) { return ChannelQuery{}; },
                        {100, page_count_signal("page.totalPages")},
                        [](const Json& a) { return a.is_array() || has_array(a, "data"); },
                        [](const Json& a) { return a.is_array() ? a : items_at(a, "data"); }};
    return std::nullopt;
}

}  // namespace

std::string channel_versioned_path(const ChannelConnection& c, const std::string& path) {
    // The base seeded before ends at "/connect/rest", the documented one at
    // "/connect/rest/v1".
    const std::string v1 = "/v1";
    bool has_v1 =
        c.base.size() >= v1.size() && c.base.compare(c.base.size() - v1.size(), v1.size(), v1) == 0;
    return (has_v1 ? std::string() : v1) + path;
}

ChannelWindow channel_window(const Date& today) {
    return {iso_date(add_days(today, -CHANNEL_DAYS_PAST)),
            iso_date(add_days(today, CHANNEL_DAYS_FUTURE))};
}

Json channel_records(std::string_view provider, const Json& data) {
    if (provider == "Hostaway" && has_array(data, "result")) return data.at("result");
    return channel_items(data);
}

bool channel_owner_block(std::string_view provider, const Json& record) {
    static const std::vector<NoStayRule> smoobu = {{"is-blocked-booking", {}}};
    static const std::vector<NoStayRule> beds24 = {{"status", {"black"}}};
    static const std::vector<NoStayRule> hostaway = {{"status", {"ownerStay"}}};
    if (provider == "Smoobu") return holds_no_stay(record, smoobu);
    if (provider == "Beds24") return holds_no_stay(record, beds24);
    if (provider == "Hostaway") return holds_no_stay(record, hostaway);
    return false;
}

bool channel_no_stay(std::string_view provider, const Json& record) {
    static const std::vector<NoStayRule> smoobu = {{"is-blocked-booking", {}}};
    static const std::vector<NoStayRule> beds24 = {{"status", {"black", "inquiry"}}};
    static const std::vector<NoStayRule> hostaway = {
        {"status",
         {"declined", "expired", "inquiry", "inquiryPreapproved", "inquiryDenied",
          "inquiryTimedout", "inquiryNotPossible"}}};
    static const std::vector<NoStayRule> guesty = {
        {"status", {"inquiry", "declined", "expired", "closed"}}};
    static const std::vector<NoStayRule> common = {
        {"status", {"inquiry", "enquiry", "expired", "declined", "tentative"}}};
    if (provider == "Smoobu") return holds_no_stay(record, smoobu);
    if (provider == "Beds24") return holds_no_stay(record, beds24);
    if (provider == "Hostaway") return holds_no_stay(record, hostaway);
    if (provider == "Guesty") return holds_no_stay(record, guesty);
    return holds_no_stay(record, common);
}

std::optional<ChannelBookingPage> channel_fetch_documented(const ChannelConnection& c,
                                                           const ChannelWindow& w,
                                                           std::atomic<bool>& cancel,
                                                           const ChannelProgress& progress,
                                                           std::string* failure) {
    SourceRetries retries(&cancel);
    std::vector<ListPlan> plans = plans_for(c, w, cancel, progress, retries, failure);
    if (plans.empty()) return std::nullopt;
    ChannelBookingPage page;
    page.path = plans.front().path;
    std::size_t lists = 0;
    auto keep = [&](Json& records) {
        for (Json& r : records) {
            if (page.records.size() >= PAGING_CAP) break;
            ChannelBooking b = channel_normalize_booking(r, c.provider);
            if (stay_in_window(b.checkin, b.checkout, w.start, w.end))
                page.records.push_back(std::move(r));
        }
    };
    for (const ListPlan& plan : plans) {
        std::optional<Json> records;
        try {
            records = read_list(
                c, plan, cancel, progress,
                [&](const Json& r) { return channel_normalize_booking(r, c.provider).external_id; },
                retries, failure);
        } catch (PagesIncomplete& e) {
            // What was read is kept, and the run says it is not whole.
            keep(e.records);
            page.incomplete = e.what();
            page.received_at = now_iso();
            return page;
        } catch (const SourceCancelled&) {
            throw;
        } catch (const std::exception& e) {
            // Another accommodation's list after some were read.
            if (lists == 0 || cancel.load()) throw;
            page.incomplete = source_incomplete_text(page.records.size(), std::nullopt, 1,
                                                     source_failure_reason(e));
            page.received_at = now_iso();
            return page;
        }
        if (!records) continue;
        ++lists;
        keep(*records);
    }
    if (lists == 0) return std::nullopt;
    page.received_at = now_iso();
    return page;
}

std::optional<std::string> channel_probe_documented_list(const ChannelConnection& c,
                                                         std::atomic<bool>& cancel,
                                                         const ChannelProgress& progress,
                                                         std::string* failure) {
    std::optional<ListPlan> plan = property_plan(c);
    if (!plan) return std::nullopt;
    if (cancel.load()) throw ChannelCancelled();
    if (progress) progress(source_request_text(c.provider, plan->path));
    try {
        if (plan->documented(channel_request(c, plan->path, plan->query(0)))) return plan->path;
    } catch (const SourceTimeout&) {
        throw;
    } catch (const ChannelCancelled&) {
        throw;
    } catch (const std::exception& e) {
        // The older paths are tried; their text shows this one first.
        keep_first(failure, plan->path, e);
    }
    return std::nullopt;
}

std::vector<EndpointProbe> channel_probe_documented(const ChannelConnection& c,
                                                    const ChannelWindow& w,
                                                    std::atomic<bool>& cancel) {
    std::vector<EndpointProbe> out;
    auto probe = [&](const std::string& label, const std::string& path, const ChannelQuery& q) {
        if (cancel.load()) throw ChannelCancelled();
        out.push_back(probe_endpoint(
            label, channel_url(c.base, path, q),
            [&](long& status) { return channel_request(c, path, q, &status); },
            [&](std::string text) { return channel_redact(std::move(text), c); }));
    };
    if (std::optional<ListPlan> props = property_plan(c)) {
        probe("Immobili", props->path, props->query(0));
    } else {
        const std::vector<std::string> paths = channel_endpoints(c.provider, "properties");
        if (!paths.empty()) probe("Immobili", paths.front(), {{"limit", 100}});
    }
    // Octorate's plans ask for the accommodations first (probed above).
    SourceRetries retries(&cancel);
    std::vector<ListPlan> plans = plans_for(c, w, cancel, {}, retries, nullptr);
    if (!plans.empty())
        probe("Prenotazioni, prima pagina", plans.front().path, plans.front().query(0));
    return out;
}

std::optional<ChannelPropertyPage> channel_fetch_documented_properties(
    const ChannelConnection& c, std::atomic<bool>& cancel, const ChannelProgress& progress,
    std::string* failure) {
    std::optional<ListPlan> plan = property_plan(c);
    if (!plan) return std::nullopt;
    SourceRetries retries(&cancel);
    std::optional<Json> records = read_list(
        c, *plan, cancel, progress, [](const Json& r) { return channel_property_record(r).id; },
        retries, failure);
    if (!records) return std::nullopt;
    return ChannelPropertyPage{std::move(*records), plan->path};
}

}  // namespace rr
