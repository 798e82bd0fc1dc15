// Reading one Lodgify booking record, whatever its API version and envelope,
// and the normalisations with which a Lodgify booking is compared to one
// entered by hand. Pure functions: no store, no network, no failure — a
// missing or differently shaped fact gives an empty or default value.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "model/booking_records.h"
#include "net/json.h"

namespace rr {

// Found: neither null nor the empty text (zero, false, [] and {} are found).
bool lodgify_found(const Json& v);
// Set: found, and not false, zero, [] or {}.
bool lodgify_set(const Json& v);

// Follows a key path ("quote.total") through objects; null when a step is
// missing or not an object. Points into v.
const Json* lodgify_at(const Json& v, std::string_view path);

// The first found value of the paths, else def.
Json lodgify_pick(const Json& obj, std::initializer_list<std::string_view> paths,
                  const Json& def = nullptr);
// The first set value of the paths, else null.
Json lodgify_first_set(const Json& obj, std::initializer_list<std::string_view> paths);

// Text form of the first found value of the paths; empty when none.
std::string lodgify_pick_text(const Json& obj, std::initializer_list<std::string_view> paths);

// Empty when not set; else the text form cut to its first 10 characters.
std::string lodgify_date(const Json& value);
std::string lodgify_guest(const Json& b);
std::string lodgify_source(const Json& b);

struct GuestBreakdown {
    std::int64_t adults = 0, children = 0, infants = 0;
    bool operator==(const GuestBreakdown&) const = default;
};
GuestBreakdown lodgify_guest_breakdown(const Json& b);

double lodgify_amount(const Json& b);
bool lodgify_is_cancelled(const Json& status, bool is_deleted = false);

std::string lodgify_normalize_text(const Json& value);
std::string lodgify_normalize_date(const Json& value);
std::string lodgify_platform_key(const Json& value);

// The values of one booking record.
struct LodgifyBooking {
    std::string external_id;
    std::string external_property_id;
    std::string status;
    bool deleted = false;
    std::string checkin, checkout;
    std::string guest;
    std::string platform;
    GuestBreakdown breakdown;
    double gross = 0;
    std::string currency = "EUR";  // of gross: "currency_code", the euro when none
    // Airbnb's confirmation code where "source_text" carries one; empty
    // otherwise.
    std::string stay_code = {};
};
LodgifyBooking lodgify_read_booking(const Json& b);

// How the three Lodgify categories fill a local booking's composition;
// children_exempt is the apartment's lodgify_children_exempt flag.
Composition lodgify_composition(const GuestBreakdown& g, bool children_exempt);

}  // namespace rr
