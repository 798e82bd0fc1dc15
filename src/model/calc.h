// The economics of one booking: how the gross splits into city tax,
// commission, cedolare, property-manager fee, cleaning, extras and net.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/dates.h"
#include "base/value.h"
#include "model/settings.h"

namespace rr {

class Store;

// Counts of guests are held to 0..MAX_COUNT where they are read, so that no
// sum of them can overflow: far more than any stay has, and even 10^9 such
// counts add up to less than 2^63.
inline constexpr std::int64_t MAX_COUNT = 1'000'000'000;
inline std::int64_t clamp_count(std::int64_t v, std::int64_t low = 0) {
    return v < low ? low : (v > MAX_COUNT ? MAX_COUNT : v);
}

// The booking columns calc reads, already through num / whole / parse_date.
struct BookingInput {
    std::optional<std::int64_t> property_id;
    double gross = 0;
    double extra = 0;
    std::optional<Date> checkin;
    std::optional<Date> checkout;
    std::int64_t adults_taxable = 0;
    std::int64_t minors_taxable = 0;
    std::int64_t minors_exempt = 0;
    std::int64_t other_exempt = 0;
    std::int64_t guests = 1;
    double city_tax = 0;
    std::string platform;
    double manual_platform = 0;
    double manual_pm = 0;

    // From a `bookings` row; missing columns read as null.
    static BookingInput from_row(const Row& row);
};

struct BookingFigures {
    double gross = 0;
    double city_tax = 0;
    double base = 0;
    double platform = 0;
    double pm = 0;
    double pm_percentage = 0;
    double pm_booking_fixed = 0;
    double pm_base = 0;
    ModeCode pm_mode;
    BasisCode pm_basis;
    double cleaning = 0;
    double pm_clean = 0;
    double cedolare = 0;
    double extra = 0;
    double net = 0;
    std::int64_t nights = 0;
    std::int64_t taxable_nights = 0;
    std::int64_t taxable_guests = 0;
    std::int64_t exempt_guests = 0;
    std::int64_t adults_taxable = 0;
    std::int64_t minors_taxable = 0;
    std::int64_t minors_exempt = 0;
    std::int64_t other_exempt = 0;
    std::int64_t total_guests = 0;
};

// Pure: the figures of one booking under the given effective settings.
BookingFigures calc(const BookingInput& b, const Settings& st);

// A source whose bookings are only the apartment's availability (a calendar
// event): "iCal".
bool is_availability_source(std::string_view external_source);

// The guest of a period the owner closed, as a synchronisation stores it.
inline constexpr const char* OWNER_BLOCK_GUEST = "Blocco proprietario";
inline constexpr const char* EURO = "EUR";
// A booking counted in no figure until edited by hand (manual_override): a
// calendar event, an owner block of a synchronisation, a stay whose amount
// is in another currency (no rate is guessed), a synchronised stay whose
// listing no apartment is associated with (has_property false).
bool counts_in_no_figure(std::string_view external_source, std::string_view guest,
                         std::string_view currency, bool has_property = true);
// "Alloggio non associato: {listing}": where such a stay shows its apartment.
std::string unassociated_text(std::string_view listing);
// The figures of such a booking until it is edited by hand: no amount and no
// taxable count; the nights and guests of the stay stay.
BookingFigures availability_figures(const BookingFigures& f);

// Reads the effective settings of the booking's property from the store.
BookingFigures calc(Store& s, const Row& booking);

// The 24 values as (key, value), in the documented key order.
std::vector<std::pair<const char*, Value>> fields(const BookingFigures& f);
nlohmann::ordered_json to_json(const BookingFigures& f);

}  // namespace rr
