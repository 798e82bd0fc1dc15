#include "model/guests.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "base/text.h"
#include "store/protect.h"
#include "store/store.h"

namespace rr {

namespace {

using Json = nlohmann::json;

std::u32string code_points(std::string_view s) {
    std::u32string out;
    const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(s.data());
    utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(s.size());
    while (left > 0) {
        utf8proc_int32_t cp = 0;
        utf8proc_ssize_t n = utf8proc_iterate(p, left, &cp);
        if (n <= 0) {
            cp = 0xFFFD;
            n = 1;
        }
        out.push_back(static_cast<char32_t>(cp));
        p += n;
        left -= n;
    }
    return out;
}

// Compatibility decomposition of one code point.
std::u32string decomposed(char32_t cp) {
    utf8proc_int32_t buf[16];
    utf8proc_ssize_t n = utf8proc_decompose_char(
        static_cast<utf8proc_int32_t>(cp), buf, 16,
        static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE | UTF8PROC_COMPAT), nullptr);
    if (n <= 0 || n > 16) return std::u32string(1, cp);
    return std::u32string(buf, buf + n);
}

bool is_mark(char32_t cp) {
    auto c = utf8proc_category(static_cast<utf8proc_int32_t>(cp));
    return c == UTF8PROC_CATEGORY_MN || c == UTF8PROC_CATEGORY_MC || c == UTF8PROC_CATEGORY_ME;
}

// The Latin letters that do not decompose, as ICAO Doc 9303 spells them.
const char* spelled(char32_t cp) {
    switch (cp) {
        case U'ß':
            return "SS";
        case U'Æ':
        case U'æ':
            return "AE";
        case U'Œ':
        case U'œ':
        case U'Ø':
        case U'ø':
            return "OE";
        case U'Þ':
        case U'þ':
            return "TH";
        case U'Ð':
        case U'ð':
        case U'Đ':
        case U'đ':
            return "D";
        case U'Ł':
        case U'ł':
            return "L";
        case U'Ŋ':
        case U'ŋ':
            return "N";
        case U'ı':
            return "I";
        default:
            return nullptr;
    }
}

std::string collapse_blanks(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::string sealed(const CredentialVault& v, const Json& j) { return v.protect(j.dump()); }

// The sealed card's fields; null when the key cannot open it.
Json opened(const CredentialVault& v, const Value& stored) {
    if (stored.is_null()) return Json::object();
    Unprotected u = v.unprotect_checked(stored.text());
    if (u.error != UnprotectError::none) return Json();
    Json j = Json::parse(u.text, nullptr, false);
    return j.is_object() ? j : Json::object();
}

std::string member(const Json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string field_missing(GuestField f) {
    return std::string("manca ") + guest_field_label(f) + ".";
}

}  // namespace

const std::array<GuestRole, 5>& guest_roles() {
    static const std::array<GuestRole, 5> roles{{{ROLE_SINGLE, "Ospite singolo"},
                                                 {ROLE_FAMILY_HEAD, "Capo famiglia"},
                                                 {ROLE_GROUP_HEAD, "Capo gruppo"},
                                                 {ROLE_FAMILY_MEMBER, "Familiare"},
                                                 {ROLE_GROUP_MEMBER, "Membro gruppo"}}};
    return roles;
}

std::string guest_role_name(int code) {
    for (const GuestRole& r : guest_roles())
        if (r.code == code) return r.name;
    return {};
}

std::optional<int> guest_role_of(std::string_view text) {
    const std::string t = folded_name(text);
    for (const GuestRole& r : guest_roles())
        if (t == std::to_string(r.code) || t == folded_name(r.name)) return r.code;
    return std::nullopt;
}

bool role_is_head(int role) {
    return role == ROLE_SINGLE || role == ROLE_FAMILY_HEAD || role == ROLE_GROUP_HEAD;
}

const char* guest_field_label(GuestField f) {
    switch (f) {
        case GuestField::role:
            return "Ruolo";
        case GuestField::surname:
            return "Cognome";
        case GuestField::first_name:
            return "Nome";
        case GuestField::sex:
            return "Sesso";
        case GuestField::birth_date:
            return "Data di nascita";
        case GuestField::birth_state:
            return "Stato di nascita";
        case GuestField::birth_comune:
            return "Comune di nascita";
        case GuestField::birth_province:
            return "Provincia di nascita";
        case GuestField::citizenship:
            return "Cittadinanza";
        case GuestField::document_type:
            return "Tipo documento";
        case GuestField::document_number:
            return "Numero documento";
        case GuestField::document_place:
            return "Luogo rilascio";
        case GuestField::residence_state:
            return "Stato di residenza";
        case GuestField::residence_comune:
            return "Comune di residenza";
    }
    return "";
}

std::string folded_name(std::string_view text) {
    std::string out;
    for (char32_t cp : code_points(trim(text))) {
        for (char32_t d : decomposed(cp)) {
            if (is_mark(d)) continue;
            d = static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(d)));
            if (d == U'\t' || d == U'\n' || d == U'\r' || d == 0xA0) d = U' ';
            utf8proc_uint8_t buf[4];
            utf8proc_ssize_t w = utf8proc_encode_char(static_cast<utf8proc_int32_t>(d), buf);
            out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(w));
        }
    }
    return collapse_blanks(out);
}

std::optional<std::string> portal_text(std::string_view text) {
    std::string out;
    for (char32_t cp : code_points(text)) {
        if (const char* s = spelled(cp)) {
            out += s;
            continue;
        }
        for (char32_t d : decomposed(cp)) {
            if (is_mark(d)) continue;
            if (d >= U'a' && d <= U'z') {
                out += static_cast<char>(d - U'a' + 'A');
            } else if ((d >= U'A' && d <= U'Z') || (d >= U'0' && d <= U'9') || d == U'\'' ||
                       d == U'-' || d == U'.') {
                out += static_cast<char>(d);
            } else if (d == U'’' || d == U'‘' || d == U'`' || d == U'´') {
                out += '\'';
            } else if (d < 0x80 || utf8proc_category(static_cast<utf8proc_int32_t>(d)) ==
                                       UTF8PROC_CATEGORY_ZS) {
                out += ' ';
            } else if (const char* sp = spelled(d)) {
                out += sp;
            } else {
                auto cat = utf8proc_category(static_cast<utf8proc_int32_t>(d));
                if (cat >= UTF8PROC_CATEGORY_LU && cat <= UTF8PROC_CATEGORY_LO) return std::nullopt;
                out += ' ';
            }
        }
    }
    std::string t = collapse_blanks(out);
    std::size_t start = t.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : t.substr(start);
}

AlloggiatiCodes AlloggiatiCodes::load(Store& s) {
    AlloggiatiCodes c;
    s.read_transaction([&] {
        for (const Row& r : s.all("SELECT code, name, province, ends FROM alloggiati_places"))
            c.add_place({r["code"].text(), r["name"].text(), r["province"].text(),
                         parse_date(r["ends"].text())});
        for (const Row& r : s.all("SELECT code, name FROM alloggiati_document_types ORDER BY name"))
            c.add_document_type(r["code"].text(), r["name"].text());
    });
    return c;
}

void AlloggiatiCodes::add_place(AlloggiatiPlace p) {
    by_code_[p.code] = places_.size();
    by_name_.emplace(folded_name(p.name), places_.size());
    places_.push_back(std::move(p));
}

void AlloggiatiCodes::add_document_type(std::string code, std::string name) {
    documents_.emplace_back(std::move(code), std::move(name));
}

const AlloggiatiPlace* AlloggiatiCodes::place(std::string_view code) const {
    auto it = by_code_.find(std::string(trim(code)));
    return it == by_code_.end() ? nullptr : &places_[it->second];
}

bool AlloggiatiCodes::is_state(std::string_view code) const {
    const AlloggiatiPlace* p = place(code);
    return p && p->province == STATE_PROVINCE;
}

bool AlloggiatiCodes::is_comune(std::string_view code) const {
    const AlloggiatiPlace* p = place(code);
    return p && p->province != STATE_PROVINCE;
}

bool AlloggiatiCodes::has_document_type(std::string_view code) const {
    for (const auto& d : documents_)
        if (d.first == trim(code)) return true;
    return false;
}

std::optional<std::string> AlloggiatiCodes::document_type_of(std::string_view text) const {
    const std::string t = trim(text);
    const std::string f = folded_name(text);
    for (const auto& d : documents_)
        if (ascii_lower(d.first) == ascii_lower(t) || folded_name(d.second) == f) return d.first;
    return std::nullopt;
}

std::vector<const AlloggiatiPlace*> AlloggiatiCodes::named(std::string_view name, bool states,
                                                           std::string_view province) const {
    std::vector<const AlloggiatiPlace*> out;
    auto [lo, hi] = by_name_.equal_range(folded_name(name));
    const std::string prov = ascii_lower(trim(province));
    for (auto it = lo; it != hi; ++it) {
        const AlloggiatiPlace& p = places_[it->second];
        if ((p.province == STATE_PROVINCE) != states) continue;
        if (!states && !prov.empty() && ascii_lower(p.province) != prov) continue;
        out.push_back(&p);
    }
    std::sort(out.begin(), out.end(),
              [](const AlloggiatiPlace* a, const AlloggiatiPlace* b) { return a->code < b->code; });
    return out;
}

std::string guest_problem_text(const GuestProblem& p) {
    return "Ospite " + std::to_string(p.position) + ": " + p.reason;
}

std::optional<GuestProblem> check_guests(const std::vector<Guest>& guests,
                                         const std::optional<Date>& arrival,
                                         const AlloggiatiCodes& codes) {
    using F = GuestField;
    for (std::size_t i = 0; i < guests.size(); ++i) {
        const Guest& g = guests[i];
        const auto pos = static_cast<std::int64_t>(i + 1);
        auto problem = [&](std::string reason) {
            return std::optional<GuestProblem>(GuestProblem{pos, std::move(reason)});
        };
        // The order of the group.
        if (guest_role_name(g.role).empty()) return problem("ruolo sconosciuto.");
        const bool head = role_is_head(g.role);
        if (i == 0 && !head)
            return problem(g.role == ROLE_FAMILY_MEMBER ? "Familiare senza Capo famiglia."
                                                        : "Membro gruppo senza Capo gruppo.");
        if (i > 0 && head)
            return problem(
                "una prenotazione ha un solo Ospite singolo, Capo famiglia o Capo gruppo.");
        if (i > 0) {
            const int first = guests[0].role;
            if (first == ROLE_SINGLE) return problem("un Ospite singolo non ha accompagnatori.");
            if (g.role == ROLE_FAMILY_MEMBER && first != ROLE_FAMILY_HEAD)
                return problem("Familiare senza Capo famiglia.");
            if (g.role == ROLE_GROUP_MEMBER && first != ROLE_GROUP_HEAD)
                return problem("Membro gruppo senza Capo gruppo.");
        }
        // A complete card: what its role needs and was not erased.
        const bool italy = trim(g.birth_state) == ITALY_STATE_CODE;
        std::vector<std::pair<F, const std::string*>> needed;
        if (!g.identity_erased) {
            needed = {{F::surname, &g.surname}, {F::first_name, &g.first_name}};
        }
        for (const auto& [f, v] : needed)
            if (trim(*v).empty()) return problem(field_missing(f));
        if (g.sex != 1 && g.sex != 2) return problem(field_missing(F::sex));
        if (!g.identity_erased) {
            if (trim(g.birth_date).empty()) return problem(field_missing(F::birth_date));
            if (trim(g.birth_state).empty()) return problem(field_missing(F::birth_state));
            if (italy && trim(g.birth_comune).empty())
                return problem(field_missing(F::birth_comune));
            if (italy && trim(g.birth_province).empty())
                return problem(field_missing(F::birth_province));
        }
        if (trim(g.citizenship).empty()) return problem(field_missing(F::citizenship));
        if (head && !g.document_erased) {
            const std::pair<F, const std::string*> doc[] = {
                {F::document_type, &g.document_type},
                {F::document_number, &g.document_number},
                {F::document_place, &g.document_place}};
            for (const auto& [f, v] : doc)
                if (trim(*v).empty()) return problem(field_missing(f));
        }
        // Values the portal takes.
        if (!g.identity_erased) {
            auto birth = parse_date(trim(g.birth_date));
            if (!birth || trim(g.birth_date).size() != 10 || trim(g.birth_date)[4] != '-')
                return problem("Data di nascita non valida.");
            if (arrival && *birth > *arrival) return problem("Data di nascita dopo l'arrivo.");
            const std::pair<F, std::size_t> texts[] = {{F::surname, 50}, {F::first_name, 30}};
            for (const auto& [f, width] : texts) {
                auto t = portal_text(f == F::surname ? g.surname : g.first_name);
                if (!t || t->empty())
                    return problem(std::string(guest_field_label(f)) +
                                   ": usa le lettere dell'alfabeto latino.");
                if (t->size() > width)
                    return problem(std::string(guest_field_label(f)) + " più lungo di " +
                                   std::to_string(width) + " caratteri.");
            }
            if (!codes.is_state(g.birth_state))
                return problem("Stato di nascita non presente nelle tabelle Alloggiati.");
            if (italy) {
                const AlloggiatiPlace* c = codes.place(g.birth_comune);
                if (!c || c->province == STATE_PROVINCE)
                    return problem("Comune di nascita non presente nelle tabelle Alloggiati.");
                if (ascii_lower(trim(g.birth_province)) != ascii_lower(c->province))
                    return problem("Provincia di nascita diversa da quella del comune.");
                if (c->ends && *c->ends < *birth)
                    return problem("Comune di nascita soppresso prima della data di nascita.");
            } else if (!trim(g.birth_comune).empty()) {
                return problem("Comune di nascita solo per chi è nato in Italia.");
            }
        }
        if (!codes.is_state(g.citizenship))
            return problem("Cittadinanza non presente nelle tabelle Alloggiati.");
        if (head && !g.document_erased) {
            if (!codes.has_document_type(g.document_type))
                return problem("Tipo documento non presente nelle tabelle Alloggiati.");
            auto number = portal_text(g.document_number);
            if (!number || number->empty() || number->find(' ') != std::string::npos)
                return problem("Numero documento: solo lettere e cifre.");
            if (number->size() > 20) return problem("Numero documento più lungo di 20 caratteri.");
            if (!codes.place(g.document_place))
                return problem("Luogo rilascio non presente nelle tabelle Alloggiati.");
        }
        if (!trim(g.residence_state).empty() && !codes.is_state(g.residence_state))
            return problem("Stato di residenza non presente nelle tabelle Alloggiati.");
        if (!trim(g.residence_comune).empty() && !codes.is_comune(g.residence_comune))
            return problem("Comune di residenza non presente nelle tabelle Alloggiati.");
    }
    return std::nullopt;
}

std::vector<Guest> read_guests(Store& s, std::int64_t booking_id) {
    const CredentialVault vault;
    std::vector<Guest> out;
    for (const Row& r :
         s.all("SELECT * FROM guests WHERE booking_id = ? ORDER BY position", {booking_id})) {
        Guest g;
        g.position = r["position"].as_int();
        g.role = static_cast<int>(r["role"].as_int());
        g.sex = static_cast<int>(r["sex"].is_null() ? 0 : r["sex"].as_int());
        g.citizenship = r["citizenship"].text();
        g.residence_state = r["residence_state"].text();
        g.residence_comune = r["residence_comune"].text();
        g.sent_at = r["sent_at"].text();
        g.identity_erased = r["identity"].is_null();
        // A member has no document to erase.
        g.document_erased =
            r["document"].is_null() && (!g.sent_at.empty() || !r["erased_at"].is_null());
        if (!g.identity_erased) {
            Json id = opened(vault, r["identity"]);
            if (id.is_null()) g.unreadable = true;
            g.surname = member(id, "surname");
            g.first_name = member(id, "first_name");
            g.birth_date = member(id, "birth_date");
            g.birth_comune = member(id, "birth_comune");
            g.birth_province = member(id, "birth_province");
            g.birth_state = member(id, "birth_state");
        }
        if (!g.document_erased) {
            Json doc = opened(vault, r["document"]);
            if (doc.is_null()) g.unreadable = true;
            g.document_type = member(doc, "type");
            g.document_number = member(doc, "number");
            g.document_place = member(doc, "place");
        }
        out.push_back(std::move(g));
    }
    return out;
}

std::int64_t guest_count(Store& s, std::int64_t booking_id) {
    auto r = s.one("SELECT count(*) AS n FROM guests WHERE booking_id = ?", {booking_id});
    return r ? r->get("n").as_int() : 0;
}

bool writes_over_unreadable(const std::vector<Guest>& guests) {
    // A card the key could not open reads empty; written back as read, the
    // guest's identity would be lost for good. Typed again, or removed from
    // the list, it is the user's doing.
    for (const Guest& g : guests)
        if (g.unreadable && trim(g.surname).empty() && trim(g.first_name).empty() &&
            trim(g.document_number).empty())
            return true;
    return false;
}

void write_guests(Store& s, std::int64_t booking_id, const std::vector<Guest>& guests) {
    const CredentialVault vault;
    if (writes_over_unreadable(guests)) throw std::runtime_error(GUESTS_UNREADABLE);
    s.run("DELETE FROM guests WHERE booking_id = ?", {booking_id});
    std::int64_t position = 0;
    for (const Guest& g : guests) {
        ++position;
        Value identity, document;
        if (!g.identity_erased)
            identity = sealed(vault, Json{{"surname", trim(g.surname)},
                                          {"first_name", trim(g.first_name)},
                                          {"birth_date", trim(g.birth_date)},
                                          {"birth_comune", trim(g.birth_comune)},
                                          {"birth_province", trim(g.birth_province)},
                                          {"birth_state", trim(g.birth_state)}});
        const bool has_document = !trim(g.document_type).empty() ||
                                  !trim(g.document_number).empty() ||
                                  !trim(g.document_place).empty();
        if (!g.document_erased && has_document)
            document = sealed(vault, Json{{"type", trim(g.document_type)},
                                          {"number", trim(g.document_number)},
                                          {"place", trim(g.document_place)}});
        s.run(
            "INSERT INTO guests (booking_id, position, role, sex, citizenship, identity, "
            "document, residence_state, residence_comune, sent_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {booking_id, static_cast<long long>(position), g.role, g.sex, trim(g.citizenship),
             identity, document, trim(g.residence_state), trim(g.residence_comune),
             g.sent_at.empty() ? Value() : Value(g.sent_at)});
    }
}

void save_guests(Store& s, std::int64_t booking_id, const std::vector<Guest>& guests) {
    s.transaction([&] { write_guests(s, booking_id, guests); });
}

std::int64_t mark_guests_sent(Store& s, const std::vector<std::int64_t>& booking_ids) {
    std::int64_t marked = 0;
    const std::string at = now_iso();
    s.transaction([&] {
        for (std::int64_t id : booking_ids) {
            s.run(
                "UPDATE guests SET sent_at = ?, document = NULL "
                "WHERE booking_id = ? AND sent_at IS NULL",
                {at, id});
            marked += s.changes();
        }
    });
    return marked;
}

std::string masked_document(std::string_view number) {
    const std::string t = trim(number);
    // A fixed run of stars: the length of the number is not told either.
    if (t.size() <= 3) return "*****";
    return "*****" + t.substr(t.size() - 3);
}

}  // namespace rr
