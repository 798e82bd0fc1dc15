#include "lodgify/records.h"

#include <utf8proc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "base/dates.h"
#include "base/numbers.h"
#include "base/text.h"
#include "sources/stay_codes.h"

namespace rr {

namespace {

// num() of a JSON value: numbers as they are, texts read as typed amounts.
double json_num(const Json& v) {
    if (v.is_number()) {
        double d = v.get<double>();
        return std::isfinite(d) ? d : 0.0;
    }
    if (v.is_string()) return num(v.get_ref<const std::string&>());
    return 0.0;
}

// A count read from outside: fraction dropped, never negative.
std::int64_t json_count(const Json& v) {
    std::int64_t n = whole(Value(json_num(v)));
    return n < 0 ? 0 : n;
}

std::int64_t sat_add(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? std::numeric_limits<std::int64_t>::max()
                     : std::numeric_limits<std::int64_t>::min();
    return r;
}

bool has(std::string_view hay, std::string_view needle) {
    return hay.find(needle) != std::string_view::npos;
}

bool only_digits_once_cleaned(const std::string& s) {
    bool any = false;
    for (char c : s) {
        if (c == '|' || c == '-' || c == '_') continue;
        if (c < '0' || c > '9') return false;
        any = true;
    }
    return any;
}

std::string extract_platform(const Json& v);

std::string first_extraction(const Json& obj, std::initializer_list<const char*> keys) {
    for (const char* k : keys) {
        auto it = obj.find(k);
        if (it == obj.end()) continue;
        std::string r = extract_platform(*it);
        if (!r.empty()) return r;
    }
    return {};
}

std::string extract_platform(const Json& v) {
    if (v.is_null()) return {};
    if (v.is_array()) {
        for (const Json& e : v) {
            std::string r = extract_platform(e);
            if (!r.empty()) return r;
        }
        return {};
    }
    if (v.is_object()) {
        std::string r =
            first_extraction(v, {"name", "display_name", "displayName", "channel_name",
                                 "channelName", "source_name", "sourceName", "provider", "platform",
                                 "type", "label", "integration_name", "integrationName"});
        if (!r.empty()) return r;
        return first_extraction(
            v, {"channel", "source", "integration", "provider_info", "providerInfo"});
    }
    std::string t = trim(json_text(v));
    if (t.empty() || t.front() == '{' || t.front() == '[' || only_digits_once_cleaned(t)) return {};
    return t;
}

}  // namespace

bool lodgify_found(const Json& v) {
    if (v.is_null() || v.is_discarded()) return false;
    return !(v.is_string() && v.get_ref<const std::string&>().empty());
}

bool lodgify_set(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null:
        case Json::value_t::discarded:
            return false;
        case Json::value_t::boolean:
            return v.get<bool>();
        case Json::value_t::number_integer:
            return v.get<std::int64_t>() != 0;
        case Json::value_t::number_unsigned:
            return v.get<std::uint64_t>() != 0;
        case Json::value_t::number_float:
            return v.get<double>() != 0.0;
        case Json::value_t::string:
            return !v.get_ref<const std::string&>().empty();
        case Json::value_t::array:
        case Json::value_t::object:
            return !v.empty();
        default:
            return true;
    }
}

const Json* lodgify_at(const Json& v, std::string_view path) {
    const Json* cur = &v;
    while (true) {
        std::size_t dot = path.find('.');
        std::string_view key = path.substr(0, dot);
        if (!cur->is_object()) return nullptr;
        auto it = cur->find(key);
        if (it == cur->end()) return nullptr;
        cur = &*it;
        if (dot == std::string_view::npos) return cur;
        path.remove_prefix(dot + 1);
    }
}

Json lodgify_pick(const Json& obj, std::initializer_list<std::string_view> paths, const Json& def) {
    for (std::string_view p : paths) {
        const Json* v = lodgify_at(obj, p);
        if (v && lodgify_found(*v)) return *v;
    }
    return def;
}

Json lodgify_first_set(const Json& obj, std::initializer_list<std::string_view> paths) {
    for (std::string_view p : paths) {
        const Json* v = lodgify_at(obj, p);
        if (v && lodgify_set(*v)) return *v;
    }
    return nullptr;
}

std::string lodgify_pick_text(const Json& obj, std::initializer_list<std::string_view> paths) {
    return json_text(lodgify_pick(obj, paths));
}

std::string lodgify_date(const Json& value) {
    if (!lodgify_set(value)) return {};
    return utf8_prefix(utf8_repair(json_text(value)), 10);
}

std::string lodgify_guest(const Json& b) {
    Json g = lodgify_pick(b, {"guest", "contact", "customer"});
    if (g.is_object()) {
        Json first = lodgify_first_set(g, {"first_name", "firstName"});
        Json last = lodgify_first_set(g, {"last_name", "lastName"});
        std::string name;
        if (!first.is_null()) name = trim(json_text(first));
        if (!last.is_null()) name += (first.is_null() ? "" : " ") + trim(json_text(last));
        name = trim(name);
        if (!name.empty()) return name;
        return json_text(lodgify_first_set(g, {"name", "full_name", "fullName"}));
    }
    if (lodgify_set(g)) return json_text(g);
    return lodgify_pick_text(b, {"guest_name", "guestName"});
}

std::string lodgify_source(const Json& b) {
    const Json candidates[] = {
        lodgify_pick(b, {"source", "channel", "booking_source", "bookingSource", "channel_name",
                         "channelName", "origin", "origin_name", "originName"}),
        lodgify_pick(b, {"integration", "source_channel", "sourceChannel"}),
        lodgify_pick(b, {"source_text", "sourceText"}),
    };
    std::string raw;
    for (const Json& c : candidates) {
        raw = extract_platform(c);
        if (!raw.empty()) break;
    }
    std::string low = lodgify_normalize_text(raw);
    std::string blob = lodgify_normalize_text(json_compact(b));
    if (has(low, "airbnb") || has(blob, "airbnb")) return "Airbnb";
    if (low == "bookingcom" || low == "booking.com" || low == "booking" ||
        has(blob, "bookingcom") || has(blob, "booking.com"))
        return "Booking";
    if (has(low, "vrbo") || has(low, "homeaway") || has(blob, "vrbo") || has(blob, "homeaway"))
        return "Vrbo";
    if (has(low, "expedia") || has(blob, "expedia")) return "Expedia";
    if (has(low, "direct") || has(low, "website") || has(low, "manual")) return "Diretta";
    if (has(low, "lodgify")) return "Lodgify";
    if (!raw.empty()) return raw;
    return "Lodgify";
}

GuestBreakdown lodgify_guest_breakdown(const Json& b) {
    GuestBreakdown g;
    const Json* rooms = lodgify_at(b, "rooms");
    if (rooms && rooms->is_array()) {
        for (const Json& room : *rooms) {
            if (!room.is_object()) continue;
            Json bd = lodgify_first_set(room, {"guest_breakdown", "guestBreakdown"});
            if (bd.is_object()) {
                auto count = [&](const char* k) {
                    auto it = bd.find(k);
                    return it == bd.end() ? std::int64_t{0} : json_count(*it);
                };
                g.adults = sat_add(g.adults, count("adults"));
                g.children = sat_add(g.children, count("children"));
                g.infants = sat_add(g.infants, count("infants"));
            } else {
                auto people = room.find("people");
                if (people != room.end() && !people->is_null())
                    g.adults = sat_add(g.adults, json_count(*people));
            }
        }
    }
    if (sat_add(sat_add(g.adults, g.children), g.infants) <= 0) {
        Json people = lodgify_pick(b, {"people", "guests", "guest_count", "guestCount"}, 1);
        g.adults = json_count(people);
        if (g.adults == 0) g.adults = 1;
    }
    return g;
}

double lodgify_amount(const Json& b) {
    const Json candidates[] = {
        lodgify_pick(b, {"total_amount", "totalAmount", "amount", "price", "total", "amount_to_pay",
                         "amountToPay"}),
        lodgify_pick(b, {"quote.total", "quote.amount", "payment.total", "payment.amount"}),
    };
    for (const Json& c : candidates) {
        const Json& v = c.is_object() ? lodgify_first_set(c, {"amount", "value"}) : c;
        if (lodgify_found(v)) return json_num(v);
    }
    return 0.0;
}

bool lodgify_is_cancelled(const Json& status, bool is_deleted) {
    if (is_deleted) return true;
    // A tentative hold is no stay yet either (docs/booking-services.md).
    static const char* const CANCELLED[] = {"cancelled",    "canceled",     "declined", "rejected",
                                            "deleted",      "trash",        "void",     "expired",
                                            "not accepted", "not_accepted", "tentative"};
    std::string s = lodgify_normalize_text(status);
    for (const char* c : CANCELLED)
        if (s == c) return true;
    return false;
}

std::string lodgify_normalize_text(const Json& value) {
    if (!lodgify_set(value)) return {};
    return text_fold(json_text(value));
}

std::string lodgify_normalize_date(const Json& value) {
    if (value.is_string()) {
        if (auto d = parse_date(value.get_ref<const std::string&>())) return iso_date(*d);
    }
    if (!lodgify_set(value)) return {};
    return utf8_prefix(utf8_repair(json_text(value)), 10);
}

std::string lodgify_platform_key(const Json& value) {
    std::string s = lodgify_normalize_text(value);
    if (has(s, "airbnb")) return "airbnb";
    if (has(s, "booking")) return "booking";
    if (has(s, "vrbo") || has(s, "homeaway")) return "vrbo";
    if (has(s, "dirett") || has(s, "direct") || has(s, "website")) return "diretta";
    if (has(s, "lodgify")) return "lodgify";
    return s;
}

LodgifyBooking lodgify_read_booking(const Json& b) {
    LodgifyBooking r;
    r.external_id =
        lodgify_pick_text(b, {"id", "booking_id", "bookingId", "reservation_id", "reservationId"});
    r.external_property_id =
        lodgify_pick_text(b, {"property_id", "propertyId", "property.id", "rental_id", "rentalId"});
    r.status = lodgify_pick_text(b, {"status", "booking_status", "bookingStatus"});
    r.deleted = lodgify_set(lodgify_pick(b, {"is_deleted", "isDeleted", "deleted"}));
    r.checkin = lodgify_date(
        lodgify_pick(b, {"arrival", "check_in", "checkIn", "start_date", "startDate"}));
    r.checkout = lodgify_date(
        lodgify_pick(b, {"departure", "check_out", "checkOut", "end_date", "endDate"}));
    r.guest = lodgify_guest(b);
    r.platform = lodgify_source(b);
    r.breakdown = lodgify_guest_breakdown(b);
    r.gross = lodgify_amount(b);
    std::string cur = trim(lodgify_pick_text(b, {"currency_code", "currencyCode", "currency"}));
    for (char& ch : cur)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    if (!cur.empty()) r.currency = utf8_prefix(cur, 8);
    // No field of its own is documented for the channel's code; the text
    // of the source is where a channel booking names its reservation.
    r.stay_code =
        stay_code_text(airbnb_stay_code(lodgify_pick_text(b, {"source_text", "sourceText"})));
    return r;
}

Composition lodgify_composition(const GuestBreakdown& g, bool children_exempt) {
    Composition c;
    c.adults_taxable = g.adults;
    c.minors_taxable = children_exempt ? 0 : g.children;
    c.minors_exempt = children_exempt ? sat_add(g.children, g.infants) : g.infants;
    c.other_exempt = 0;
    std::int64_t total = sat_add(sat_add(g.adults, g.children), g.infants);
    c.guests = total < 1 ? 1 : total;
    return c;
}

}  // namespace rr
