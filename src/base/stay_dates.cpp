#include "base/stay_dates.h"

#include "base/dates.h"

namespace rr {

namespace {

bool in_range(const Date& d) { return d.year >= STAY_FIRST_YEAR && d.year <= STAY_LAST_YEAR; }

}  // namespace

std::optional<StayFault> stay_fault(std::string_view checkin, std::string_view checkout,
                                    bool any_length) {
    const auto in = parse_date(checkin);
    if (!in || !in_range(*in)) return StayFault::checkin;
    const auto out = parse_date(checkout);
    if (!out || !in_range(*out)) return StayFault::checkout;
    if (!(*out > *in)) return StayFault::order;
    if (!any_length && out->serial() - in->serial() > STAY_MAX_NIGHTS) return StayFault::too_long;
    return std::nullopt;
}

std::string stay_fault_text(StayFault f) {
    const std::string years = " (un giorno reale, anno da " + std::to_string(STAY_FIRST_YEAR) +
                              " a " + std::to_string(STAY_LAST_YEAR) + ")";
    switch (f) {
        case StayFault::checkin:
            return "Data di check-in non valida" + years;
        case StayFault::checkout:
            return "Data di check-out non valida" + years;
        case StayFault::order:
            return "Il check-out deve essere successivo al check-in";
        case StayFault::too_long:
            return "Il soggiorno supera " + std::to_string(STAY_MAX_NIGHTS) + " notti";
    }
    return "";
}

}  // namespace rr
