// The five channel managers' lists as each documents them
// (docs/booking-services.md): their paths, paging and last-page signals,
// date filters, envelopes and the statuses that hold no stay. Read before the
// older single request, which stays as the fall-back for a service that
// answers otherwise.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/dates.h"
#include "channels/bookings.h"
#include "channels/properties.h"
#include "sources/paging.h"
#include "sources/probe.h"

namespace rr {

// The window asked for: the same span as Lodgify's defaults.
inline constexpr int CHANNEL_DAYS_PAST = 3650;
inline constexpr int CHANNEL_DAYS_FUTURE = 730;

struct ChannelWindow {
    std::string start, end;  // YYYY-MM-DD
};
ChannelWindow channel_window(const Date& today = rr::today());

// Octorate's paths carry their version ("/v1"), unless the base ends with it.
std::string channel_versioned_path(const ChannelConnection& c, const std::string& path);

// The records of an answer: Hostaway's {"status", "result"} envelope, then
// the envelopes every provider shares (channel_items).
Json channel_records(std::string_view provider, const Json& data);

// The records that hold no stay for provider besides the cancellations
// (enquiries, expired or declined requests, blocked periods).
bool channel_no_stay(std::string_view provider, const Json& record);

// A period the owner (or the manager) closed, as the provider marks it:
// Smoobu's is-blocked-booking, Beds24's status "black", Hostaway's status
// "ownerStay". Stored as availability, not as a stay.
bool channel_owner_block(std::string_view provider, const Json& record);

// Every booking of the window as the provider documents its list, page after
// page until its own last-page signal, within PAGING_CAP; stays outside the
// window left out. Nothing when the provider has no documented list here or
// its first answer is not shaped as documented: the older request then runs.
// progress names each page before it is asked for. failure (when given and
// empty) gets the "{path}: {error}" line of a refusal that sent the run to
// the older request, for that request's text should it fail too.
std::optional<ChannelBookingPage> channel_fetch_documented(const ChannelConnection& c,
                                                           const ChannelWindow& w,
                                                           std::atomic<bool>& cancel,
                                                           const ChannelProgress& progress = {},
                                                           std::string* failure = nullptr);

// The connection test's request where the provider documents its property
// list: its first page, and the path when it answers as documented; nothing
// otherwise (the older paths are tried then; failure gets why, as above). A
// time-out or "Annulla" ends the test.
std::optional<std::string> channel_probe_documented_list(const ChannelConnection& c,
                                                         std::atomic<bool>& cancel,
                                                         const ChannelProgress& progress = {},
                                                         std::string* failure = nullptr);

// The first page of the provider's documented lists (properties, then
// bookings of the window: Octorate's of its first accommodation) as the
// service answers it, each request as a synchronisation sends it, token
// included: for a support request. A failure is a line of its probe; cancel
// is checked before each request.
std::vector<EndpointProbe> channel_probe_documented(const ChannelConnection& c,
                                                    const ChannelWindow& w,
                                                    std::atomic<bool>& cancel);

// The property list as the provider documents it (Beds24, Hostaway, Guesty
// page it; Octorate's accommodations carry the version in their path), or
// nothing, for the older request to run (failure gets why, as above).
std::optional<ChannelPropertyPage> channel_fetch_documented_properties(
    const ChannelConnection& c, std::atomic<bool>& cancel, const ChannelProgress& progress = {},
    std::string* failure = nullptr);

}  // namespace rr
