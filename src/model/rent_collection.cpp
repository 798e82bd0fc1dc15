#include "model/rent_collection.h"

#include <cmath>

#include "base/text.h"

namespace rr {

std::string withholding_rate_text() {
    return std::to_string(static_cast<int>(std::lround(WITHHOLDING_RATE * 100))) + " %";
}

const char* rent_collected_by_default(const std::vector<PlatformDefault>& rows,
                                      std::string_view platform) {
    return platform_default_for(rows, platform).portal_withholds ? COLLECTED_BY_PORTAL
                                                                 : COLLECTED_BY_MANAGER;
}

bool is_portal_collected(std::string_view stored) {
    return ascii_lower(trim(std::string(stored))) == COLLECTED_BY_PORTAL;
}

const std::vector<std::string>& rent_collected_choices() {
    static const std::vector<std::string> c = {"Gestore", "Portale"};
    return c;
}

std::string rent_collected_label(std::string_view stored) {
    return rent_collected_choices()[is_portal_collected(stored) ? 1 : 0];
}

const char* rent_collected_word(std::string_view label) {
    return label == rent_collected_choices()[1] ? COLLECTED_BY_PORTAL : COLLECTED_BY_MANAGER;
}

double withholding_on(double rents) {
    // The rate in percent is a whole number: rents x percent is the amount in
    // cents without the rate's binary error (12,50 € gives 2,63 €).
    const double percent = std::round(WITHHOLDING_RATE * 10000) / 100;
    return static_cast<double>(std::llround(rents * percent)) / 100;
}

}  // namespace rr
