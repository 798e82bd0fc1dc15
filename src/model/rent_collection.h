// Who collected a booking's rent, and the tax withheld on it: the one who
// collects it withholds, the manager or the portal, never both.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/platform_defaults.h"

namespace rr {

// The flat withholding of an intermediary that collects the rent of a short
// let, on the gross the guest owes under the contract, paid with F24 code
// 1919 by the 16th of the next month (art. 4 c. 5 D.L. 50/2017).
inline constexpr double WITHHOLDING_RATE = 0.21;
// "21 %", as the documents name the rate.
std::string withholding_rate_text();

// The stored word a new booking of that platform takes.
const char* rent_collected_by_default(const std::vector<PlatformDefault>& rows,
                                      std::string_view platform);
// The stored word read: anything but "portal", in any letter case, is the
// manager.
bool is_portal_collected(std::string_view stored);

// The field "Incasso": "Gestore" and "Portale", in that order.
inline constexpr const char* RENT_COLLECTED_LABEL = "Incasso";
const std::vector<std::string>& rent_collected_choices();
std::string rent_collected_label(std::string_view stored);
// The stored word of a shown choice; any other text: the manager.
const char* rent_collected_word(std::string_view label);

// The withholding on rents, rounded to the cent once.
double withholding_on(double rents);

}  // namespace rr
