#include "model/booking_records.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

#include "base/dates.h"
#include "base/numbers.h"
#include "base/stay_dates.h"
#include "base/text.h"
#include "model/calc.h"
#include "model/form_guards.h"
#include "model/platform_defaults.h"
#include "model/rent_collection.h"
#include "model/settings.h"
#include "store/bin.h"
#include "store/booking_writer.h"
#include "store/lodgify_tables.h"
#include "store/store.h"

namespace rr {

const char* city_tax_by_text(std::string_view stored) {
    return trim(stored) == COLLECTED_BY_PORTAL ? CITY_TAX_BY_PORTAL_TEXT : CITY_TAX_BY_MANAGER_TEXT;
}

const char* city_tax_by_word(std::string_view text) {
    return trim(text) == CITY_TAX_BY_PORTAL_TEXT ? COLLECTED_BY_PORTAL : COLLECTED_BY_MANAGER;
}

const char* default_city_tax_by(Store& s, std::string_view platform) {
    return platform_default_for(platform_defaults(s), platform).portal_collects_city_tax
               ? CITY_TAX_BY_PORTAL_TEXT
               : CITY_TAX_BY_MANAGER_TEXT;
}

BookingFormTexts default_booking_form() {
    BookingFormTexts f;
    f.checkin = iso_date(today());
    return f;
}

std::int64_t form_count(std::string_view text) { return clamp_count(whole(text)); }

Composition compose_guests(const BookingFormTexts& f) {
    Composition c;
    c.adults_taxable = form_count(f.adults_taxable);
    c.minors_taxable = form_count(f.minors_taxable);
    c.minors_exempt = form_count(f.minors_exempt);
    c.other_exempt = form_count(f.other_exempt);
    c.guests = c.adults_taxable + c.minors_taxable + c.minors_exempt + c.other_exempt;
    if (c.guests == 0) {
        c.guests = clamp_count(whole(f.guests), 1);
        c.adults_taxable = c.guests;
    }
    return c;
}

std::variant<BookingEntry, FormProblem> read_booking_form(const BookingFormTexts& f,
                                                          std::optional<std::int64_t> property_id,
                                                          FormAction action) {
    const bool add = action == FormAction::add;
    const std::string title = add ? "Prenotazioni" : "Modifica prenotazione";
    // The texts of adding end without a full stop, those of editing with one.
    const std::string stop = add ? "" : ".";
    if (!property_id)
        return FormProblem{title, add ? "Seleziona immobile" : "Seleziona un appartamento."};

    std::string ci = add ? f.checkin : trim(f.checkin);
    std::string co = add ? f.checkout : trim(f.checkout);
    auto d_in = parse_date(ci);
    auto d_out = parse_date(co);
    if (!d_in || !d_out) return FormProblem{title, "Inserisci check-in e check-out validi" + stop};
    if (!(*d_out > *d_in))
        return FormProblem{title, "Il check-out deve essere successivo al check-in" + stop};
    // The stored form is what every period reads, so that is what is checked.
    if (auto fault = stay_fault(iso_date(*d_in), iso_date(*d_out)))
        return FormProblem{title, stay_fault_text(*fault) + stop};
    BookingEntry in;
    in.property_id = *property_id;
    in.platform = f.platform;
    in.guest = f.guest;
    in.checkin = std::move(ci);
    in.checkout = std::move(co);
    for (auto [text, field, out] : {std::tuple{&f.gross, "Incasso lordo", &in.gross},
                                    std::tuple{&f.extra, "Spese extra", &in.extra}}) {
        std::optional<double> v = typed_amount(*text);
        if (!v) return FormProblem{title, invalid_amount_text(field)};
        *out = *v;
    }
    in.comp = compose_guests(f);
    in.rent_collected_by = rent_collected_word(f.rent_collected);
    in.city_tax_collected_by = city_tax_by_word(f.city_tax_by);
    return in;
}

std::string rent_collected_for_platform(Store& s, std::string_view platform) {
    return rent_collected_label(rent_collected_by_default(platform_defaults(s), platform));
}

bool is_synchronised(const Row& booking) {
    return !trim(booking.get("external_id").text()).empty();
}

std::optional<Row> read_booking(Store& s, std::int64_t id) {
    return s.one("SELECT * FROM bookings WHERE id = ?", {Value(static_cast<long long>(id))});
}

namespace {

// What the form writes, on adding and on editing alike.
BookingRow form_row(const BookingEntry& in) {
    BookingRow r;
    r.property_id = in.property_id;
    r.platform = in.platform;
    r.guest = in.guest;
    r.checkin = in.checkin;
    r.checkout = in.checkout;
    r.gross = in.gross;
    r.extra = in.extra;
    r.guests = in.comp.guests;
    r.adults_taxable = in.comp.adults_taxable;
    r.minors_taxable = in.comp.minors_taxable;
    r.minors_exempt = in.comp.minors_exempt;
    r.other_exempt = in.comp.other_exempt;
    r.rent_collected_by = in.rent_collected_by;
    r.city_tax_collected_by = in.city_tax_collected_by;
    return r;
}

const std::vector<BookingField> FORM_FIELDS = {&BookingRow::property_id,
                                               &BookingRow::platform,
                                               &BookingRow::guest,
                                               &BookingRow::checkin,
                                               &BookingRow::checkout,
                                               &BookingRow::gross,
                                               &BookingRow::extra,
                                               &BookingRow::guests,
                                               &BookingRow::adults_taxable,
                                               &BookingRow::minors_taxable,
                                               &BookingRow::minors_exempt,
                                               &BookingRow::other_exempt,
                                               &BookingRow::rent_collected_by,
                                               &BookingRow::city_tax_collected_by};

}  // namespace

std::int64_t insert_booking(Store& s, const BookingEntry& in) {
    BookingRow r = form_row(in);
    r.created = now_iso();
    return insert_booking_row(s, std::move(r));
}

void update_booking(Store& s, const Row& stored, const BookingEntry& in) {
    long long override_flag = is_synchronised(stored) ? 1 : whole(stored.get("manual_override"));
    const BookingRow row = form_row(in);
    BookingSet set = booking_set(row, FORM_FIELDS);
    set.emplace_back(&BookingRow::manual_override, override_flag);
    update_booking_rows(s, booking_with_id(stored["id"]), set);
}

std::optional<BookingFormTexts> booking_form_texts(Store& s, std::int64_t id) {
    auto r = s.one(
        "SELECT b.*, p.name AS imm FROM bookings b LEFT JOIN properties p ON p.id = b.property_id "
        "WHERE b.id = ?",
        {Value(static_cast<long long>(id))});
    if (!r) return std::nullopt;
    const Row& b = *r;
    BookingFormTexts f;
    const Value& pid = b.get("property_id");
    auto shown = pid.is_null() ? std::nullopt : shown_property_name(s, whole(pid));
    f.property = shown ? *shown : b.get("imm").text();
    f.platform = b.get("platform").text();
    f.guest = b.get("guest").text();
    f.checkin = b.get("checkin").text();
    f.checkout = b.get("checkout").text();
    // Counts held like calc's, so that their sum below cannot overflow.
    std::int64_t guests = std::clamp(whole(b.get("guests")), -MAX_COUNT, MAX_COUNT);
    std::string guests_text = guests == 0 ? "1" : std::to_string(guests);
    f.guests = guests_text;
    auto count = [&](const char* col) {
        return std::clamp(whole(b.get(col)), -MAX_COUNT, MAX_COUNT);
    };
    std::int64_t a = count("adults_taxable");
    std::int64_t mt = count("minors_taxable");
    std::int64_t me = count("minors_exempt");
    std::int64_t oe = count("other_exempt");
    f.adults_taxable = a + mt + me + oe <= 0 ? guests_text : std::to_string(a);
    f.minors_taxable = std::to_string(mt);
    f.minors_exempt = std::to_string(me);
    f.other_exempt = std::to_string(oe);
    f.gross = form_amount(b.get("gross"));
    f.extra = form_amount(b.get("extra"));
    f.rent_collected = rent_collected_label(b.get("rent_collected_by").text());
    f.city_tax_by = city_tax_by_text(b.get("city_tax_collected_by").text());
    return f;
}

DeletePlan plan_delete(Store& s, const std::vector<std::int64_t>& ids) {
    DeletePlan p;
    for (std::int64_t id : ids) {
        auto r = read_booking(s, id);
        if (!r) continue;
        if (is_synchronised(*r))
            ++p.synchronised;
        else
            ++p.manual;
        p.rows.push_back(std::move(*r));
    }
    return p;
}

std::string delete_question(const DeletePlan& p) {
    const int n = p.synchronised + p.manual;
    std::string t = (n == 1 ? std::string("Eliminare la prenotazione selezionata?")
                            : "Eliminare " + std::to_string(n) + " prenotazioni selezionate?") +
                    "\n\nPrenotazioni Lodgify: " + std::to_string(p.synchronised) +
                    "\nPrenotazioni manuali: " + std::to_string(p.manual) + "\n\n";
    if (p.synchronised > 0)
        t += "Le prenotazioni Lodgify verranno eliminate SOLO da Varnolt Rorora Rovorez.\n"
             "Lodgify NON verrà modificato.\n"
             "Saranno inserite tra le Eliminate localmente e non ricompariranno alla prossima "
             "sincronizzazione.\n\n";
    return t + "Procedere?";
}

DeleteOutcome delete_bookings(Store& s, const DeletePlan& plan) {
    DeleteOutcome o;
    if (plan.rows.empty()) return o;
    BinKeeper bin(s, BinKind::booking);
    for (const Row& r : plan.rows) {
        // One commit per booking: its record among the locally deleted ones,
        // its copy in the bin and its deletion happen together or not at all.
        const bool synced = is_synchronised(r);
        s.transaction([&] {
            if (synced) lodgify_ignore_booking(s, r);
            if (auto kept = bin.keep(r["id"], now_iso())) bin.keep_guests(r["id"], *kept);
            delete_booking_rows(s, booking_with_id(r["id"]));
        });
        if (synced) ++o.ignored;
        ++o.deleted;
    }
    return o;
}

std::string delete_log_text(const DeleteOutcome& o) {
    return "Eliminate localmente " + std::to_string(o.deleted) + " prenotazioni; " +
           std::to_string(o.ignored) + " provenivano da Lodgify.";
}

std::string delete_info_text(const DeleteOutcome& o) {
    return "Prenotazioni eliminate: " + std::to_string(o.deleted) +
           "\nRegistrate tra le eliminate localmente: " + std::to_string(o.ignored);
}

}  // namespace rr
