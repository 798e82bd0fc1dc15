// Bookings of the five channel managers: one record reduced to a normalised
// booking, and the synchronisation that inserts, updates and deletes local
// bookings tied to the provider by (external_source, external_id).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "channels/client.h"
#include "model/calc.h"
#include "sources/outcome.h"

namespace rr {

// Any value to a date text: empty for a value that is absent, null, "", 0,
// false, [] or {}; else its first ten characters, rewritten as
// year-month-day when parse_date reads them.
std::string channel_date(const Json& value);

struct ChannelBooking {
    std::string external_id;
    std::string remote_property_id;
    std::string checkin;
    std::string checkout;
    std::string guest;
    std::string source;
    std::string status;
    double gross = 0;
    std::int64_t guests = 1;
    std::string currency = EURO;  // of gross, as the record names it
    // The platform's own confirmation code (Airbnb's "HM...", Booking.com's
    // number) where the record carries it beside the provider's id.
    std::string stay_code = {};
    bool operator==(const ChannelBooking&) const = default;
};
// provider: the source when the record names none.
ChannelBooking channel_normalize_booking(const Json& record, std::string_view provider);

// The stay's revenue as the host charges it to the guest (stay, cleaning,
// the host's fees), before any channel commission and without the guest's
// taxes: each provider's documented field (docs/booking-services.md).
double channel_gross(const Json& record, std::string_view provider);

// Network part of the synchronisation: the records of the first answer, and
// the local time at which it was received (the run's time).
struct ChannelBookingPage {
    Json records = Json::array();
    std::string path;
    std::string received_at;
    // Not every page could be read: why, as shown (empty: every page read).
    std::string incomplete = {};
};
ChannelBookingPage channel_request_bookings(const ChannelConnection& c, std::atomic<bool>& cancel,
                                            const ChannelProgress& progress = {});

// "{inserted} nuove, {updated} aggiornate, {cancelled} cancellate, {skipped}
// ignorate": the log's counts.
std::string channel_sync_counts_text(const SourceCounts& n);

// Store part: applies the records in order, sets last_sync and logs the
// summary. Throws on a store failure; writes before it stay, last_sync and
// the summary are not written. A page that read only part of the list
// (incomplete) is written the same, then thrown as its text and the counts:
// last_sync stays.
// run_lines, when given, gets the summary's lines about the whole run
// (each after a line break), for the box that shows the counts.
SourceCounts channel_store_bookings(Store& s, const std::string& provider,
                                    const ChannelBookingPage& page,
                                    std::string* run_lines = nullptr);

// "Associa almeno un immobile {provider}."
std::string channel_no_mapping_text(const std::string& provider);
// "Sincronizzazione {provider} completata.\nNuove: ..." — the information box
// and what the command line prints.
std::string channel_sync_text(const std::string& provider, const SourceCounts& n);

// The whole synchronisation as the button runs it: the fields saved quietly
// first. Quiet: the outcome goes to the log only (a missing association is
// logged "ATTENZIONE").
SourceOutcome channel_sync(Store& s, const ChannelFields& f, bool quiet = false,
                           const CredentialVault& vault = CredentialVault());
// The same from a connection, without saving anything first.
// An access token is loaded before the requests and a new one kept after.
SourceOutcome channel_sync_connection(Store& s, const ChannelConnection& c, bool quiet,
                                      const CredentialVault& vault = CredentialVault());

// The providers whose stored flag is set and whose stored key is not empty,
// in drop-down order.
std::vector<std::string> channel_auto_sync_providers(Store& s);
// The start-up run: each of those synchronised quietly from its stored
// configuration, after the Lodgify run. True when any stored bookings.
bool channel_auto_sync(Store& s, const CredentialVault& vault = CredentialVault());

}  // namespace rr
