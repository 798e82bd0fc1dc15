// The one rule for the dates of a stay where they enter the program (the
// imports, the booking form): a date the figures could never place is
// refused there rather than counted in every period later.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rr {

inline constexpr int STAY_FIRST_YEAR = 2000;
inline constexpr int STAY_LAST_YEAR = 2100;
inline constexpr int STAY_MAX_NIGHTS = 365;

enum class StayFault { checkin, checkout, order, too_long };

// Why the stored forms of a stay's dates cannot be a stay: a date that is
// no real day or whose year is outside STAY_FIRST_YEAR..STAY_LAST_YEAR,
// a check-out not after the check-in, more than STAY_MAX_NIGHTS nights
// (unless any_length: an owner's block of a calendar may close the
// apartment for longer). Nothing when they can.
std::optional<StayFault> stay_fault(std::string_view checkin, std::string_view checkout,
                                    bool any_length = false);

// The Italian sentence for the form, without a full stop.
std::string stay_fault_text(StayFault f);

}  // namespace rr
