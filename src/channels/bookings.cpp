#include "channels/bookings.h"

#include <cmath>

#include "base/dates.h"
#include "base/numbers.h"
#include "base/text.h"
#include "channels/documented.h"
#include "channels/properties.h"
#include "channels/tokens.h"
#include "model/settings.h"
#include "sources/stay_codes.h"
#include "sources/writes.h"
#include "store/booking_writer.h"
#include "store/store.h"

namespace rr {

namespace {

// Empty, zero, false and empty containers count as no value.
bool falsy(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null:
        case Json::value_t::discarded:
            return true;
        case Json::value_t::string:
            return v.get_ref<const std::string&>().empty();
        case Json::value_t::boolean:
            return !v.get<bool>();
        case Json::value_t::number_integer:
            return v.get<std::int64_t>() == 0;
        case Json::value_t::number_unsigned:
            return v.get<std::uint64_t>() == 0;
        case Json::value_t::number_float:
            return v.get<double>() == 0.0;
        case Json::value_t::array:
        case Json::value_t::object:
            return v.empty();
        default:
            return false;
    }
}

// A number as it is, a text through num; anything else gives 0.
double json_num(const Json& v) {
    if (v.is_number_integer() || v.is_number_unsigned() || v.is_number_float())
        return num_bounded(v.get<double>());
    if (v.is_string()) return num(v.get_ref<const std::string&>());
    return 0;
}

std::string guest_text(const Json& v) {
    if (!v.is_object()) return json_text(v);
    auto part = [&](const char* name) {
        auto it = v.find(name);
        return it == v.end() ? std::string() : json_text(*it);
    };
    return trim(part("firstName") + " " + part("lastName"));
}

std::string source_text(const Json& v, std::string_view provider) {
    if (!v.is_object()) return json_text(v);
    return json_text(channel_pick(v, {"name", "title"}, Json(std::string(provider))));
}

}  // namespace

double channel_gross(const Json& record, std::string_view provider) {
    if (provider == "Guesty") {
        // Before the channel's commission: hostPayout is after it, and for
        // channel-collect portals (Airbnb, Booking.com) the commission would
        // be taken twice (open-api-docs.guesty.com/docs/valid-enumerations).
        const Json* sub = channel_at(record, "money.subTotalPrice");
        if (channel_found(sub)) return json_num(*sub);
        const Json* fare = channel_at(record, "money.fareAccommodation");
        const Json* clean = channel_at(record, "money.fareCleaning");
        if (channel_found(fare) || channel_found(clean))
            return (channel_found(fare) ? json_num(*fare) : 0.0) +
                   (channel_found(clean) ? json_num(*clean) : 0.0);
        return 0;
    }
    if (provider == "Hostaway") {
        // totalPrice is the guest's total, taxes included; taxAmount is
        // listed beside it (Hostaway/api _reservation_reservationObject.md).
        const Json* total = channel_at(record, "totalPrice");
        if (channel_found(total)) {
            const Json* tax = channel_at(record, "taxAmount");
            return json_num(*total) - (channel_found(tax) ? json_num(*tax) : 0.0);
        }
    }
    // Smoobu and Beds24 "price", Octorate "totalGross" (independent clients:
    // totalGross ?? roomGross), then the names older answers used.
    return json_num(channel_pick(
        record,
        {"totalPrice", "total_amount", "totalAmount", "amount", "price", "totalGross", "roomGross"},
        0));
}

std::string channel_date(const Json& value) {
    return falsy(value) ? "" : source_date_text(json_text(value));
}

ChannelBooking channel_normalize_booking(const Json& record, std::string_view provider) {
    ChannelBooking b;
    b.external_id = json_text(channel_pick(record,
                                           {"id", "_id", "reservationId", "reservation_id",
                                            "bookingId", "booking_id", "confirmationCode"},
                                           ""));
    b.remote_property_id = json_text(
        channel_pick(record,
                     {"propertyId", "property_id", "listingId", "listing_id", "apartment.id",
                      "listing._id", "property.id", "listingMapId", "accommodation.id"},
                     ""));
    b.checkin =
        channel_date(channel_pick(record,
                                  {"arrival", "checkIn", "checkin", "check_in",
                                   "checkInDateLocalized", "startDate", "from", "arrivalDate"},
                                  ""));
    b.checkout =
        channel_date(channel_pick(record,
                                  {"departure", "checkOut", "checkout", "check_out",
                                   "checkOutDateLocalized", "endDate", "to", "departureDate"},
                                  ""));
    b.guest = guest_text(channel_pick(record,
                                      {"guest.fullname", "guest.fullName", "guest.name",
                                       "guestName", "customer.name", "name", "guest-name"},
                                      ""));
    // Beds24 names the guest in the record itself.
    if (b.guest.empty())
        b.guest = guest_text(Json{{"firstName", channel_pick(record, {"firstName"}, "")},
                                  {"lastName", channel_pick(record, {"lastName"}, "")}});
    Json source =
        channel_pick(record, {"source", "channel", "origin", "integration.name", "channelName",
                              "referer", "apiSource", "integration.platform"});
    b.source = source.is_null() ? std::string(provider) : source_text(source, provider);
    b.status = json_text(
        channel_pick(record, {"status", "reservationStatus", "bookingStatus", "type"}, ""));
    b.gross = channel_gross(record, provider);
    // The platform's code of the stay, where each provider documents it:
    // Smoobu "reference-id", Hostaway "channelReservationId", Guesty
    // "confirmationCode" (beside its own "guestyConfirmationCode"), Beds24
    // "apiReference" (Airbnb's "HM..." for an Airbnb stay), Octorate
    // "refer" (docs/booking-services.md).
    b.stay_code = stay_code_text(json_text(channel_pick(
        record,
        {"reference-id", "channelReservationId", "confirmationCode", "apiReference", "refer"},
        "")));
    // Hostaway "currency", Guesty "money.currency"; the euro when none is named.
    std::string cur = trim(json_text(channel_pick(record, {"currency", "money.currency"}, "")));
    for (char& ch : cur)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    if (!cur.empty()) b.currency = utf8_prefix(cur, 8);
    Json count = channel_pick(
        record, {"guestsCount", "numberOfGuests", "guests", "occupancy.numberOfGuests"});
    // Else the documented adults and children (Smoobu, Hostaway; Beds24).
    for (const auto& [a, ch] :
         {std::pair{"adults", "children"}, std::pair{"numAdult", "numChild"}}) {
        if (!count.is_null()) break;
        Json ad = channel_pick(record, {a}), kids = channel_pick(record, {ch});
        if (!ad.is_null()) count = json_num(ad) + (kids.is_null() ? 0.0 : json_num(kids));
    }
    double guests = count.is_null() ? 1 : json_num(count);
    // A count below one (zero, a fraction, a negative) is no guest count.
    b.guests = guests >= 1 ? static_cast<std::int64_t>(std::trunc(guests)) : 1;
    return b;
}

ChannelBookingPage channel_request_bookings(const ChannelConnection& c, std::atomic<bool>& cancel,
                                            const ChannelProgress& progress) {
    // The list as the provider documents it first; the older request after.
    std::string failure;
    if (auto documented = channel_fetch_documented(c, channel_window(), cancel, progress, &failure))
        return std::move(*documented);
    ChannelAnswer a = channel_try(c, "bookings", {{"limit", 500}}, cancel, progress, failure);
    ChannelBookingPage page;
    page.received_at = now_iso();
    page.records = channel_items(a.data);
    page.path = a.path;
    return page;
}

std::string channel_sync_counts_text(const SourceCounts& n) {
    return std::to_string(n.inserted) + " nuove, " + std::to_string(n.updated) + " aggiornate, " +
           std::to_string(n.cancelled) + " cancellate, " + std::to_string(n.skipped) + " ignorate";
}

std::string channel_no_mapping_text(const std::string& provider) {
    return "Associa almeno un immobile " + provider + ".";
}

std::string channel_sync_text(const std::string& provider, const SourceCounts& n) {
    return "Sincronizzazione " + provider + " completata.\nNuove: " + std::to_string(n.inserted) +
           "\nAggiornate: " + std::to_string(n.updated) +
           "\nCancellate: " + std::to_string(n.cancelled) +
           "\nIgnorate: " + std::to_string(n.skipped);
}

SourceCounts channel_store_bookings(Store& s, const std::string& provider,
                                    const ChannelBookingPage& page, std::string* run_lines) {
    std::map<std::string, std::int64_t> mapping = channel_mapping_lookup(s, provider);
    BookingWrites w(s, page.received_at);
    FeedStays feeds(w);
    const std::string& stamp = w.stamp();
    SourceCounts n;
    std::int64_t unassociated = 0;
    for (const Json& record : page.records) {
        ChannelBooking b = channel_normalize_booking(record, provider);
        auto apt = mapping.find(b.remote_property_id);
        if (b.external_id.empty() || b.checkin.empty() || b.checkout.empty()) {
            ++n.skipped;
            continue;
        }
        if (apt == mapping.end()) {
            // Moved to a listing without an apartment: it leaves the old one
            // (counted in no figure) until that listing is associated.
            ++n.skipped;
            if (source_status_cancelled(b.status) || channel_no_stay(provider, record)) continue;
            auto moved = s.one(
                "SELECT id, property_id, checkin, checkout, external_status FROM bookings "
                "WHERE external_source = ? AND external_id = ? AND property_id IS NOT NULL AND "
                "coalesce(manual_override, 0) = 0",
                {provider, b.external_id});
            if (!moved) continue;
            const StayBefore was =
                stay_before(moved->get("property_id"), moved->get("checkin").text(),
                            moved->get("checkout").text(), moved->get("external_status").text());
            update_booking_rows(s, booking_with_id(moved->get("id")),
                                {{&BookingRow::property_id, Value()},
                                 {&BookingRow::external_property_id, b.remote_property_id},
                                 {&BookingRow::external_status, b.status},
                                 {&BookingRow::last_synced_at, stamp}});
            w.changed(moved->get("id").as_int(), std::nullopt, was);
            ++unassociated;
            continue;
        }
        auto find_local = [&] {
            return s.one(
                "SELECT id, manual_override, property_id, checkin, checkout, external_status "
                "FROM bookings WHERE external_source = ? AND external_id = ?",
                {provider, b.external_id});
        };
        auto local = find_local();
        const bool block = channel_owner_block(provider, record);
        if (!block && (source_status_cancelled(b.status) || channel_no_stay(provider, record))) {
            if (local) delete_booking_rows(s, booking_with_id(local->get("id")));
            ++n.cancelled;
            continue;
        }
        if (block) {
            // Availability, not a stay: no guest, no amount, no guest for
            // the city tax, no fee, until the user edits it.
            b.guest = OWNER_BLOCK_GUEST;
            b.gross = 0;
            b.guests = 1;
        }
        const Value code = b.stay_code.empty() ? Value() : Value(b.stay_code);
        // The calendar's event of this stay, read before: the synchronised
        // booking takes its place.
        if (!local && !block &&
            feeds.take(apt->second, b.stay_code,
                       {provider.c_str(), b.external_id, b.source, "Importata da " + provider,
                        Value(platform_pct(b.source, w.settings(apt->second)))}))
            local = find_local();
        if (local) {
            const StayBefore was =
                stay_before(local->get("property_id"), local->get("checkin").text(),
                            local->get("checkout").text(), local->get("external_status").text());
            std::optional<std::int64_t> now_in = apt->second;
            if (whole(local->get("manual_override")) != 0) {
                now_in = was.property_id;
                // The platform's code is no figure of the user's: it is kept
                // on an edited booking too, so the feed knows the stay.
                update_booking_rows(s, booking_with_id(local->get("id")),
                                    {{&BookingRow::external_status, b.status},
                                     {&BookingRow::last_synced_at, stamp},
                                     {&BookingRow::stay_code, code}});
                feeds.drop_copies(apt->second, b.stay_code, local->get("id").as_int());
            } else {
                update_booking_rows(s, booking_with_id(local->get("id")),
                                    {{&BookingRow::property_id, apt->second},
                                     {&BookingRow::platform, b.source},
                                     {&BookingRow::guest, b.guest},
                                     {&BookingRow::checkin, b.checkin},
                                     {&BookingRow::checkout, b.checkout},
                                     {&BookingRow::gross, b.gross},
                                     {&BookingRow::guests, b.guests},
                                     {&BookingRow::currency, b.currency},
                                     {&BookingRow::external_property_id, b.remote_property_id},
                                     {&BookingRow::external_status, b.status},
                                     {&BookingRow::last_synced_at, stamp},
                                     {&BookingRow::stay_code, code}});
                feeds.drop_copies(apt->second, b.stay_code, local->get("id").as_int());
                if (b.currency != EURO) w.other_currency();
                if (block)
                    update_booking_rows(s, booking_with_id(local->get("id")),
                                        {{&BookingRow::platform_pct, 0},
                                         {&BookingRow::pm_pct, 0},
                                         {&BookingRow::cedolare_pct, 0},
                                         {&BookingRow::clean_cost, 0},
                                         {&BookingRow::clean_income, 0},
                                         {&BookingRow::extra, 0},
                                         {&BookingRow::adults_taxable, 0},
                                         {&BookingRow::minors_taxable, 0},
                                         {&BookingRow::minors_exempt, 0},
                                         {&BookingRow::other_exempt, 1}});
            }
            w.changed(local->get("id").as_int(), now_in, was);
            ++n.updated;
            continue;
        }
        BookingRow row = w.new_booking(apt->second, b.source, provider);
        w.priced(row);
        if (block) row.platform_pct = row.pm_pct = row.cedolare_pct = row.clean_cost = 0.0;
        row.guest = b.guest;
        row.checkin = b.checkin;
        row.checkout = b.checkout;
        row.gross = b.gross;
        row.notes = "Importata da " + provider;
        row.guests = b.guests;
        row.other_exempt = block ? 1 : 0;
        row.currency = b.currency;
        row.external_id = b.external_id;
        row.external_property_id = b.remote_property_id;
        row.external_status = b.status;
        row.stay_code = code;
        if (!w.insert(std::move(row))) {
            ++n.updated;
            continue;
        }
        if (b.currency != EURO) w.other_currency();
        ++n.inserted;
    }
    w.finish();
    // The stays that left their apartment for a listing without one.
    const std::string moved =
        unassociated ? "\nPrenotazioni da associare: " + std::to_string(unassociated) : "";
    const std::string summary = w.summary("Sync " + provider + ": " + channel_sync_counts_text(n) +
                                          " tramite " + page.path) +
                                moved;
    if (run_lines) *run_lines = w.summary("") + moved;
    if (!page.incomplete.empty())
        // Written as read, but the run is no complete picture: last_sync stays.
        throw SourceError(page.records.empty() ? page.incomplete
                                               : page.incomplete + "\n" + summary);
    s.run("UPDATE channel_integrations SET last_sync = ? WHERE provider = ?", {stamp, provider});
    channel_log(s, provider, "OK", summary);
    return n;
}

SourceOutcome channel_sync_connection(Store& s, const ChannelConnection& c, bool quiet,
                                      const CredentialVault& vault) {
    SourceOutcome out;
    auto tell = [&](Notice n) {
        if (!quiet) out.tell(std::move(n));
    };
    try {
        if (!channel_has_properties(s, c.provider))
            tell(channel_import_properties(s, c, true, vault).notice);
        if (channel_mapping_lookup(s, c.provider).empty()) {
            std::string text = channel_no_mapping_text(c.provider);
            // Unattended, the log is the only place the user can see why
            // nothing was read.
            if (quiet) channel_log(s, c.provider, "ATTENZIONE", text);
            tell(Notice::warning(text, CHANNEL_TITLE));
            return out;
        }
        std::atomic<bool> cancel{false};
        channel_load_token(s, c, vault);
        ChannelBookingPage page;
        try {
            page = channel_request_bookings(c, cancel);
        } catch (...) {
            channel_keep_token(s, c, vault);
            throw;
        }
        channel_keep_token(s, c, vault);
        std::string run_lines;
        // What is written stays, even when the run fails after.
        out.refresh = !page.records.empty();
        out.counts = channel_store_bookings(s, c.provider, page, &run_lines);
        out.completed = true;
        out.refresh = true;
        tell(Notice::info(channel_sync_text(c.provider, out.counts) + run_lines, CHANNEL_TITLE));
    } catch (const std::exception& e) {
        tell(channel_failure(s, c, e));
    }
    return out;
}

SourceOutcome channel_sync(Store& s, const ChannelFields& f, bool quiet,
                           const CredentialVault& vault) {
    ChannelConnection c = channel_connection(f);
    try {
        channel_save_config(s, f, true, vault);
    } catch (const std::exception& e) {
        SourceOutcome out;
        Notice n = channel_failure(s, c, e);
        if (!quiet) out.tell(std::move(n));
        return out;
    }
    return channel_sync_connection(s, c, quiet, vault);
}

std::vector<std::string> channel_auto_sync_providers(Store& s) {
    std::vector<std::string> out;
    for (const std::string& p : channel_providers()) {
        auto row =
            s.one("SELECT api_key, auto_sync FROM channel_integrations WHERE provider = ?", {p});
        if (!row || whole(row->get("auto_sync")) == 0) continue;
        if (trim(row->get("api_key").text()).empty()) continue;
        out.push_back(p);
    }
    return out;
}

bool channel_auto_sync(Store& s, const CredentialVault& vault) {
    bool any = false;
    for (const std::string& p : channel_auto_sync_providers(s)) {
        ChannelConnection c = channel_connection(channel_stored_fields(s, p, vault));
        any = channel_sync_connection(s, c, true, vault).refresh || any;
    }
    return any;
}

}  // namespace rr
