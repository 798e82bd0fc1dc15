// The Lodgify booking lists as Lodgify documents them (docs/booking-services.md):
// the v2 list pages with page and size and answers only upcoming stays unless
// asked for all; the v1 list pages with offset and limit within a period.
// Read before the older requests, which the v2 list answers with its first
// fifty upcoming bookings whatever they ask.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "lodgify/sync.h"
#include "sources/paging.h"
#include "sources/probe.h"

namespace rr {

inline constexpr const char* LODGIFY_V2_BOOKINGS = "/v2/reservations/bookings";
inline constexpr const char* LODGIFY_V1_BOOKINGS = "/v1/reservation";
inline constexpr const char* LODGIFY_V2_PROPERTIES = "/v2/properties";
// "Maximum page size is 50 items per request" (v2).
inline constexpr int LODGIFY_V2_PAGE_SIZE = 50;

// The query of page (from 1) of the v2 bookings list: every stay, the trash
// too (a deleted booking removes its local copy), with the total count.
Query lodgify_v2_bookings_query(int page);
// The query of page (from 1) of the v2 properties list, with the count.
Query lodgify_v2_properties_query(int page);
// The query of the v1 list for the window, from offset.
Query lodgify_v1_bookings_query(const DateWindow& w, int offset);

// Every booking of the window from the first of the two lists that answers
// as documented (its records beside their total count), read page after
// page until that count, each identity once, within PAGING_CAP; stays
// outside the window left out. Nothing when neither list answers so (a
// failure, another envelope, no record of the window): the older reading
// then runs. progress gets the path and the page number before each request;
// cancel is checked before every request. Every other failure (after the
// retries of sources/retry.h) is thrown; one after the first page gives the
// records read and the incomplete text instead. failure (when given and
// empty) gets the "{path}: {error}" line of the first refusal, for the older
// reading's text should it fail too.
std::optional<FetchedBookings> lodgify_fetch_documented(const LodgifyConnection& c,
                                                        const DateWindow& w,
                                                        std::atomic<bool>& cancel,
                                                        const FetchProgress& progress = {},
                                                        std::string* failure = nullptr);

// The first page of each documented list (v2 bookings of every stay, v1
// bookings of the window, v2 properties) as the service answers it, for the
// diagnostics; a failure is a line of the probe, cancel is checked before
// each request.
std::vector<EndpointProbe> lodgify_probe_documented(const LodgifyConnection& c, const DateWindow& w,
                                                    std::atomic<bool>& cancel);

// Every property of the v2 list, page after page of 50 until its count; nothing
// when the list does not answer as documented (the older request then runs;
// failure gets why, as above).
std::optional<PropertyPage> lodgify_fetch_documented_properties(const LodgifyConnection& c,
                                                                std::string* failure = nullptr);

}  // namespace rr
