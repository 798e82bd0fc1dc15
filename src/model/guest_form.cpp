#include "model/guest_form.h"

#include <algorithm>
#include <cstdio>

#include "base/text.h"
#include "store/store.h"

namespace rr {

namespace {

std::string dmy(const Date& d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d.day, d.month, d.year);
    return buf;
}

std::string label_of(const AlloggiatiPlace& p) {
    return p.province == STATE_PROVINCE ? p.name : p.name + " (" + p.province + ")";
}

bool fits(const AlloggiatiPlace& p, PlaceKind kind) {
    const bool state = p.province == STATE_PROVINCE;
    return kind == PlaceKind::any || (kind == PlaceKind::state) == state;
}

}  // namespace

PlaceLookup find_place(const AlloggiatiCodes& codes, std::string_view text,
                       std::string_view province, PlaceKind kind, GuestField field) {
    PlaceLookup out;
    std::string v = trim(text);
    if (v.empty()) {
        out.code = std::string();
        return out;
    }
    if (const AlloggiatiPlace* p = codes.place(v); p && fits(*p, kind)) {
        out.code = p->code;
        return out;
    }
    std::string prov(trim(province));
    // "SAMONE (TN)", as the completion offers it.
    if (v.size() > 5 && v.back() == ')' && v[v.size() - 4] == '(' && v[v.size() - 5] == ' ') {
        prov = v.substr(v.size() - 3, 2);
        v = trim(v.substr(0, v.size() - 5));
    }
    std::vector<const AlloggiatiPlace*> found;
    if (kind != PlaceKind::comune) found = codes.named(v, true);
    if (kind != PlaceKind::state) {
        auto c = codes.named(v, false, prov);
        found.insert(found.end(), c.begin(), c.end());
    }
    if (found.size() > 1) {
        // The one still valid, when the others were suppressed.
        std::vector<const AlloggiatiPlace*> current;
        for (const AlloggiatiPlace* p : found)
            if (!p->ends) current.push_back(p);
        if (current.size() == 1) found = current;
    }
    if (found.size() == 1) {
        out.code = found.front()->code;
        return out;
    }
    if (found.empty()) {
        out.problem = std::string(guest_field_label(field)) + " non presente nelle tabelle.";
        return out;
    }
    std::string names;
    for (const AlloggiatiPlace* p : found) names += (names.empty() ? "" : ", ") + label_of(*p);
    out.problem = std::string(guest_field_label(field)) + " ambiguo: " + names + ".";
    out.ambiguous = true;
    return out;
}

std::string place_text(const AlloggiatiCodes& codes, std::string_view code) {
    if (trim(code).empty()) return {};
    const AlloggiatiPlace* p = codes.place(code);
    return p ? label_of(*p) : std::string(trim(code));
}

std::vector<std::string> place_choices(const AlloggiatiCodes& codes, PlaceKind kind) {
    std::vector<const AlloggiatiPlace*> ps;
    for (const AlloggiatiPlace& p : codes.places())
        if (fits(p, kind)) ps.push_back(&p);
    std::stable_sort(ps.begin(), ps.end(), [](const AlloggiatiPlace* a, const AlloggiatiPlace* b) {
        if (a->ends.has_value() != b->ends.has_value()) return !a->ends.has_value();
        return a->name < b->name;
    });
    std::vector<std::string> out;
    out.reserve(ps.size());
    for (const AlloggiatiPlace* p : ps) out.push_back(label_of(*p));
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

GuestFormTexts guest_form_texts(const Guest& g, const AlloggiatiCodes& codes) {
    GuestFormTexts f;
    f.role = guest_role_name(g.role);
    f.surname = g.surname;
    f.first_name = g.first_name;
    f.sex = g.sex == 1 ? "M" : g.sex == 2 ? "F" : "";
    if (auto d = parse_date(g.birth_date)) f.birth_date = dmy(*d);
    f.birth_state = place_text(codes, g.birth_state);
    f.birth_comune = place_text(codes, g.birth_comune);
    f.citizenship = place_text(codes, g.citizenship);
    f.document_type = g.document_type;
    for (const auto& [code, name] : codes.document_types())
        if (code == g.document_type) f.document_type = name;
    f.document_number = g.document_number;
    f.document_place = place_text(codes, g.document_place);
    f.residence_state = place_text(codes, g.residence_state);
    f.residence_comune = place_text(codes, g.residence_comune);
    return f;
}

std::variant<Guest, std::string> read_guest_form(const GuestFormTexts& f,
                                                 const AlloggiatiCodes& codes,
                                                 const Guest* edited) {
    Guest g;
    if (edited) {
        g.sent_at = edited->sent_at;
        g.identity_erased = edited->identity_erased;
        g.document_erased = edited->document_erased;
    }
    auto role = guest_role_of(f.role);
    if (!role) return std::string("Scegli il ruolo dell'ospite.");
    g.role = *role;
    g.surname = trim(f.surname);
    g.first_name = trim(f.first_name);
    const std::string sex = ascii_lower(trim(f.sex));
    g.sex = sex == "m" || sex == "1" ? 1 : sex == "f" || sex == "2" ? 2 : 0;
    if (!trim(f.birth_date).empty()) {
        auto d = parse_date(trim(f.birth_date));
        if (!d) return std::string("Data di nascita non valida: usa gg/mm/aaaa.");
        g.birth_date = iso_date(*d);
    }
    struct Place {
        const std::string* text;
        PlaceKind kind;
        GuestField field;
        std::string* into;
    };
    const Place places[] = {
        {&f.birth_state, PlaceKind::state, GuestField::birth_state, &g.birth_state},
        {&f.birth_comune, PlaceKind::comune, GuestField::birth_comune, &g.birth_comune},
        {&f.citizenship, PlaceKind::state, GuestField::citizenship, &g.citizenship},
        {&f.document_place, PlaceKind::any, GuestField::document_place, &g.document_place},
        {&f.residence_state, PlaceKind::state, GuestField::residence_state, &g.residence_state},
        {&f.residence_comune, PlaceKind::comune, GuestField::residence_comune, &g.residence_comune},
    };
    for (const Place& p : places) {
        PlaceLookup l = find_place(codes, *p.text, "", p.kind, p.field);
        if (!l.code) return l.problem;
        *p.into = *l.code;
    }
    if (const AlloggiatiPlace* c = codes.place(g.birth_comune)) {
        g.birth_province = c->province;
        // A comune says the birth was in Italy.
        if (g.birth_state.empty()) g.birth_state = ITALY_STATE_CODE;
    }
    if (!trim(f.document_type).empty()) {
        auto t = codes.document_type_of(f.document_type);
        if (!t) return std::string("Tipo documento non presente nelle tabelle.");
        g.document_type = *t;
    }
    g.document_number = trim(f.document_number);
    if (!role_is_head(g.role)) {
        g.document_type.clear();
        g.document_number.clear();
        g.document_place.clear();
    }
    return g;
}

std::string guest_count_text(std::size_t entered, std::int64_t booking_guests) {
    if (static_cast<std::int64_t>(entered) == booking_guests) return {};
    return "Ospiti inseriti: " + std::to_string(entered) + " su " + std::to_string(booking_guests) +
           " della prenotazione.";
}

std::optional<std::string> save_booking_guests(Store& s, std::int64_t booking_id,
                                               const std::vector<Guest>& guests) {
    auto b = s.one("SELECT checkin FROM bookings WHERE id = ?", {booking_id});
    if (!b) return std::string("Prenotazione non trovata.");
    if (writes_over_unreadable(guests)) return std::string(GUESTS_UNREADABLE);
    const AlloggiatiCodes codes = AlloggiatiCodes::load(s);
    if (codes.empty())
        return std::string(
            "Tabelle Alloggiati non importate: usa \"Importa tabelle Alloggiati\" in "
            "Impostazioni.");
    if (auto p = check_guests(guests, parse_date(trim(b->get("checkin").text())), codes))
        return guest_problem_text(*p);
    save_guests(s, booking_id, guests);
    return std::nullopt;
}

std::optional<GuestsBooking> guests_booking(Store& s, std::int64_t booking_id) {
    auto b = s.one(
        "SELECT b.checkin, b.guests, p.name FROM bookings b LEFT JOIN properties p "
        "ON p.id = b.property_id WHERE b.id = ?",
        {booking_id});
    if (!b) return std::nullopt;
    GuestsBooking out;
    out.guests = b->get("guests").is_null() ? 0 : b->get("guests").as_int();
    out.heading = "Ospiti - Prenotazione " + std::to_string(booking_id);
    if (!trim(b->get("name").text()).empty()) out.heading += " - " + b->get("name").text();
    auto in = parse_date(trim(b->get("checkin").text()));
    out.heading += " - arrivo " + (in ? dmy(*in) : b->get("checkin").text());
    return out;
}

const std::array<const char*, GUEST_LIST_COLUMNS>& guest_list_headers() {
    static const std::array<const char*, GUEST_LIST_COLUMNS> h = {
        "N.", "Ruolo", "Cognome", "Nome", "Data di nascita", "Inviata"};
    return h;
}

std::array<std::string, GUEST_LIST_COLUMNS> guest_list_texts(const Guest& g) {
    std::string birth;
    if (auto d = parse_date(g.birth_date)) birth = dmy(*d);
    std::string sent;
    if (!g.sent_at.empty()) sent = shown_time(g.sent_at.substr(0, 19));
    if (g.identity_erased)
        return {
            std::to_string(g.position), guest_role_name(g.role), "(dati cancellati)", "", "", sent};
    return {
        std::to_string(g.position), guest_role_name(g.role), g.surname, g.first_name, birth, sent};
}

}  // namespace rr
