// What each platform does with the guest's money by default: whether the
// portal collects the rent (and withholds the tax on it itself) and whether
// it collects the city tax for the comune. A new booking takes these; the
// user may change them per booking.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rr {

class Store;

struct PlatformDefault {
    std::string platform;
    bool portal_withholds = false;
    bool portal_collects_city_tax = false;
};

// Every row, by platform name.
std::vector<PlatformDefault> platform_defaults(Store& s);
// Adds or replaces the row of d.platform (trimmed; an empty name is refused
// with std::invalid_argument), in its own write transaction.
void save_platform_default(Store& s, const PlatformDefault& d);

// The row a booking's platform takes, matched as the commissions match
// platforms: the first row whose name the booking's platform contains,
// case folded ("Booking" for "Booking.com"); none: every flag off.
PlatformDefault platform_default_for(const std::vector<PlatformDefault>& rows,
                                     std::string_view platform);

// The stored words of who collected a booking's money.
inline constexpr const char* COLLECTED_BY_MANAGER = "manager";
inline constexpr const char* COLLECTED_BY_PORTAL = "portal";

}  // namespace rr
