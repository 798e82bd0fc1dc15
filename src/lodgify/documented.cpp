#include "lodgify/documented.h"

#include "base/text.h"
#include "lodgify/client.h"
#include "lodgify/diagnostics.h"
#include "lodgify/records.h"
#include "sources/retry.h"

namespace rr {

namespace {

// An answer as the list documents it: an object with its records under
// "items" and the count member beside them.
bool documented_shape(const Json& answer, const char* count_member) {
    return answer.is_object() && answer.contains(count_member) &&
           answer.find("items") != answer.end() && answer["items"].is_array();
}

struct NotDocumented {};

// The first failure of the chain is the one kept.
void keep_first(std::string* failure, std::string_view path, const std::exception& e) {
    if (failure && failure->empty()) *failure = source_failure_line(path, e);
}

// The list's records, or nothing when it is not there as documented: its
// first page refused as unknown (400, 404, 405), shaped otherwise or without
// a stay of the window. Any other failure ends the fetch. failure gets the
// refusal's line.
std::optional<FetchedBookings> read_list(const LodgifyConnection& c, const DateWindow& w,
                                         const std::string& path, const char* count_member,
                                         const std::function<Query(std::size_t)>& query,
                                         std::atomic<bool>& cancel, const FetchProgress& progress,
                                         SourceRetries& retries, std::string* failure) {
    PagedRecords got;
    FetchedBookings out;
    out.path = path;
    try {
        got = read_pages(
            {static_cast<std::size_t>(LODGIFY_V2_PAGE_SIZE), total_signal(count_member)},
            [&](std::size_t page) {
                if (cancel.load()) throw LodgifyCancelled();
                if (progress) progress(path, static_cast<int>(page) + 1);
                Json answer = retries.ask([&] { return lodgify_request(c, path, query(page)); });
                if (!documented_shape(answer, count_member)) throw NotDocumented{};
                return answer;
            },
            [](const Json& answer) { return answer.at("items"); }, lodgify_identity);
    } catch (const LodgifyCancelled&) {
        throw;
    } catch (PagesIncomplete& e) {
        got.records = std::move(e.records);
        out.incomplete = e.what();
    } catch (const NotDocumented&) {
        // Another envelope: the older requests are there for it.
        return std::nullopt;
    } catch (const std::exception& e) {
        if (cancel.load()) throw LodgifyCancelled();
        if (source_refused_as_unknown(e)) {
            keep_first(failure, path, e);
            return std::nullopt;
        }
        if (!source_retried_failure(e)) throw;
        // Not even the first page: the run read nothing, and says why.
        out.incomplete =
            source_incomplete_text(0, std::nullopt, 1, source_failure_reason(e)) + "\n" + e.what();
    }
    for (Json& r : got.records) {
        std::string in = lodgify_date(
            lodgify_pick(r, {"arrival", "check_in", "checkIn", "start_date", "startDate"}));
        std::string end = lodgify_date(
            lodgify_pick(r, {"departure", "check_out", "checkOut", "end_date", "endDate"}));
        if (stay_in_window(in, end, w.start, w.end)) out.records.push_back(std::move(r));
    }
    if (out.records.empty() && out.incomplete.empty()) return std::nullopt;
    return out;
}

}  // namespace

Query lodgify_v2_bookings_query(int page) {
    return {{"stayFilter", "All"},
            {"trash", "All"},
            {"includeCount", "true"},
            {"page", page},
            {"size", LODGIFY_V2_PAGE_SIZE}};
}

Query lodgify_v2_properties_query(int page) {
    return {{"includeCount", "true"}, {"page", page}, {"size", LODGIFY_V2_PAGE_SIZE}};
}

std::vector<EndpointProbe> lodgify_probe_documented(const LodgifyConnection& c, const DateWindow& w,
                                                    std::atomic<bool>& cancel) {
    struct Ask {
        const char* label;
        const char* path;
        Query query;
    };
    const Ask asks[] = {
        {"Prenotazioni v2, tutti i soggiorni", LODGIFY_V2_BOOKINGS, lodgify_v2_bookings_query(1)},
        {"Prenotazioni v1, finestra di sincronizzazione", LODGIFY_V1_BOOKINGS,
         lodgify_v1_bookings_query(w, 0)},
        {"Immobili v2", LODGIFY_V2_PROPERTIES, lodgify_v2_properties_query(1)},
    };
    const std::string key = trim(c.key);
    std::vector<EndpointProbe> out;
    for (const Ask& a : asks) {
        if (cancel.load()) throw LodgifyCancelled();
        out.push_back(probe_endpoint(
            a.label, lodgify_url(c.base, a.path, a.query),
            [&](long& status) {
                return lodgify_request(c, a.path, a.query, DIAG_TIMEOUT, &status);
            },
            [&](std::string text) { return lodgify_redact(std::move(text), key); }));
    }
    return out;
}

Query lodgify_v1_bookings_query(const DateWindow& w, int offset) {
    return {{"periodStart", w.start},
            {"periodEnd", w.end},
            {"offset", offset},
            {"limit", LODGIFY_V2_PAGE_SIZE}};
}

std::optional<FetchedBookings> lodgify_fetch_documented(const LodgifyConnection& c,
                                                        const DateWindow& w,
                                                        std::atomic<bool>& cancel,
                                                        const FetchProgress& progress,
                                                        std::string* failure) {
    SourceRetries retries(&cancel);
    if (auto v2 = read_list(
            c, w, LODGIFY_V2_BOOKINGS, "count",
            [](std::size_t page) { return lodgify_v2_bookings_query(static_cast<int>(page) + 1); },
            cancel, progress, retries, failure))
        return v2;
    return read_list(
        c, w, LODGIFY_V1_BOOKINGS, "total",
        [&](std::size_t page) {
            return lodgify_v1_bookings_query(w, static_cast<int>(page) * LODGIFY_V2_PAGE_SIZE);
        },
        cancel, progress, retries, failure);
}

std::optional<PropertyPage> lodgify_fetch_documented_properties(const LodgifyConnection& c,
                                                                std::string* failure) {
    try {
        PagedRecords got = read_pages(
            {static_cast<std::size_t>(LODGIFY_V2_PAGE_SIZE), total_signal("count")},
            [&](std::size_t page) {
                Json answer =
                    lodgify_request(c, LODGIFY_V2_PROPERTIES,
                                    lodgify_v2_properties_query(static_cast<int>(page) + 1));
                if (!documented_shape(answer, "count")) throw NotDocumented{};
                return answer;
            },
            [](const Json& answer) { return answer.at("items"); },
            [](const Json& r) { return lodgify_property_record(r).id; });
        if (got.records.empty()) return std::nullopt;
        PropertyPage out;
        out.path = LODGIFY_V2_PROPERTIES;
        for (Json& r : got.records) out.records.push_back(std::move(r));
        return out;
    } catch (const SourceTimeout&) {
        throw;  // a stalled server is not asked again by the older request
    } catch (const NotDocumented&) {
        return std::nullopt;
    } catch (const std::exception& e) {
        // The older request runs; its text shows this failure first.
        keep_first(failure, LODGIFY_V2_PROPERTIES, e);
        return std::nullopt;
    }
}

}  // namespace rr
