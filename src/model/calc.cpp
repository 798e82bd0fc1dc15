#include "model/calc.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "base/numbers.h"
#include "store/store.h"

namespace rr {

BookingInput BookingInput::from_row(const Row& row) {
    BookingInput b;
    const Value& pid = row.get("property_id");
    if (!pid.is_null()) b.property_id = whole(pid);
    b.gross = num(row.get("gross"));
    b.extra = num(row.get("extra"));
    b.checkin = parse_date(row.get("checkin"));
    b.checkout = parse_date(row.get("checkout"));
    b.adults_taxable = whole(row.get("adults_taxable"));
    b.minors_taxable = whole(row.get("minors_taxable"));
    b.minors_exempt = whole(row.get("minors_exempt"));
    b.other_exempt = whole(row.get("other_exempt"));
    b.guests = whole(row.get("guests"));
    b.city_tax = num(row.get("city_tax"));
    b.platform = row.get("platform").text();
    b.manual_platform = num(row.get("manual_platform"));
    b.manual_pm = num(row.get("manual_pm"));
    return b;
}

BookingFigures calc(const BookingInput& b, const Settings& st) {
    BookingFigures f;
    f.gross = b.gross;
    f.extra = b.extra;

    if (b.checkin && b.checkout)
        f.nights = std::max<std::int64_t>(0, b.checkout->serial() - b.checkin->serial());

    f.adults_taxable = clamp_count(b.adults_taxable);
    f.minors_taxable = clamp_count(b.minors_taxable);
    f.minors_exempt = clamp_count(b.minors_exempt);
    f.other_exempt = clamp_count(b.other_exempt);
    f.total_guests = f.adults_taxable + f.minors_taxable + f.minors_exempt + f.other_exempt;
    if (f.total_guests == 0) {
        // No composition recorded: every guest counts as a taxable adult.
        std::int64_t fallback = clamp_count(b.guests, 1);
        f.adults_taxable = fallback;
        f.total_guests = fallback;
    }
    f.taxable_guests = f.adults_taxable + f.minors_taxable;
    f.exempt_guests = f.minors_exempt + f.other_exempt;

    std::int64_t limit = std::max<std::int64_t>(0, st.tax_max_nights);
    f.taxable_nights = limit > 0 ? std::min(f.nights, limit) : f.nights;

    f.city_tax = b.city_tax;
    if (f.city_tax <= 0)
        f.city_tax = static_cast<double>(f.taxable_guests) * static_cast<double>(f.taxable_nights) *
                     st.city_tax_pppn;

    f.base = std::max(0.0, f.gross - f.city_tax);
    f.platform =
        b.manual_platform != 0 ? b.manual_platform : f.base * platform_pct(b.platform, st) / 100;
    f.cedolare = f.base * st.cedolare / 100;
    f.cleaning = st.cleaning;

    f.pm_mode = st.pm_mode;
    f.pm_basis = st.pm_basis;
    switch (f.pm_basis.kind()) {
        case FeeBasis::gross_after_tax:
            f.pm_base = f.base;
            break;
        case FeeBasis::minus_cedolare:
            f.pm_base = f.base - f.cedolare;
            break;
        case FeeBasis::minus_both:
            f.pm_base = f.base - f.platform - f.cedolare;
            break;
        case FeeBasis::minus_platform:
        case FeeBasis::other:
            f.pm_base = f.base - f.platform;
            break;
    }
    f.pm_base = std::max(0.0, f.pm_base);

    const FeeMode mode = f.pm_mode.kind();
    if (mode_has_percentage(mode)) f.pm_percentage = f.pm_base * st.pm / 100;
    if (mode_has_booking_fixed(mode)) f.pm_booking_fixed = st.pm_fixed_booking;
    f.pm = b.manual_pm != 0 ? b.manual_pm : f.pm_percentage + f.pm_booking_fixed;
    f.pm_clean = f.pm + f.cleaning;
    f.net = f.gross - f.city_tax - f.platform - f.cedolare - f.pm_clean - f.extra;
    return f;
}

bool is_availability_source(std::string_view external_source) { return external_source == "iCal"; }

std::string unassociated_text(std::string_view listing) {
    return "Alloggio non associato: " + std::string(listing);
}

bool counts_in_no_figure(std::string_view external_source, std::string_view guest,
                         std::string_view currency, bool has_property) {
    if (is_availability_source(external_source)) return true;
    if (!external_source.empty() && !has_property) return true;
    if (!external_source.empty() && guest == OWNER_BLOCK_GUEST) return true;
    // NULL or '' reads as the euro: rows from before the column.
    return !currency.empty() && currency != EURO;
}

BookingFigures availability_figures(const BookingFigures& f) {
    BookingFigures out;
    out.pm_mode = f.pm_mode;
    out.pm_basis = f.pm_basis;
    out.nights = f.nights;
    out.total_guests = f.total_guests;
    return out;
}

BookingFigures calc(Store& s, const Row& booking) {
    BookingInput b = BookingInput::from_row(booking);
    BookingFigures f = calc(b, settings_of(s, b.property_id));
    if (counts_in_no_figure(booking.get("external_source").text(), booking.get("guest").text(),
                            booking.get("currency").text(),
                            !booking.get("property_id").is_null()) &&
        whole(booking.get("manual_override")) == 0)
        return availability_figures(f);
    return f;
}

std::vector<std::pair<const char*, Value>> fields(const BookingFigures& f) {
    return {
        {"gross", f.gross},
        {"city_tax", f.city_tax},
        {"base", f.base},
        {"platform", f.platform},
        {"pm", f.pm},
        {"pm_percentage", f.pm_percentage},
        {"pm_booking_fixed", f.pm_booking_fixed},
        {"pm_base", f.pm_base},
        {"pm_mode", f.pm_mode.code()},
        {"pm_basis", f.pm_basis.code()},
        {"cleaning", f.cleaning},
        {"pm_clean", f.pm_clean},
        {"cedolare", f.cedolare},
        {"extra", f.extra},
        {"net", f.net},
        {"nights", static_cast<long long>(f.nights)},
        {"taxable_nights", static_cast<long long>(f.taxable_nights)},
        {"taxable_guests", static_cast<long long>(f.taxable_guests)},
        {"exempt_guests", static_cast<long long>(f.exempt_guests)},
        {"adults_taxable", static_cast<long long>(f.adults_taxable)},
        {"minors_taxable", static_cast<long long>(f.minors_taxable)},
        {"minors_exempt", static_cast<long long>(f.minors_exempt)},
        {"other_exempt", static_cast<long long>(f.other_exempt)},
        {"total_guests", static_cast<long long>(f.total_guests)},
    };
}

nlohmann::ordered_json to_json(const BookingFigures& f) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (const auto& [key, v] : fields(f)) {
        if (v.is_int())
            j[key] = v.as_int();
        else if (v.is_real())
            j[key] = v.as_real();
        else
            j[key] = v.text();
    }
    return j;
}

}  // namespace rr
