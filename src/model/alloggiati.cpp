#include "model/alloggiati.h"

#include <algorithm>
#include <cstdio>

#include "base/numbers.h"
#include "base/text.h"
#include "model/guests.h"
#include "model/snapshot.h"
#include "store/guest_store.h"
#include "store/store.h"

namespace rr {

namespace {

// Written from the portal's record layout as the issue of the daily file
// fixes it; its public description ("Servizio Alloggiati Web", D.M. Interno
// 7/1/2013, technical annex) gives the same fields: a line per guest, blanks
// for an empty field over its whole width, CR LF after every line but the
// last, members right after their head.
const std::array<AlloggiatiField, 14> LAYOUT{{{"Tipo alloggiato", 2},
                                              {"Data arrivo", 10},
                                              {"Giorni di permanenza", 2},
                                              {"Cognome", 50},
                                              {"Nome", 30},
                                              {"Sesso", 1},
                                              {"Data di nascita", 10},
                                              {"Comune di nascita", 9},
                                              {"Provincia di nascita", 2},
                                              {"Stato di nascita", 9},
                                              {"Cittadinanza", 9},
                                              {"Tipo documento", 5},
                                              {"Numero documento", 20},
                                              {"Luogo rilascio", 9}}};

std::string ascii_upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string dmy(const Date& d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d.day, d.month, d.year);
    return buf;
}

std::string padded(std::string_view v, std::size_t width) {
    std::string t(v.substr(0, width));
    t.resize(width, ' ');
    return t;
}

struct Arrival {
    std::int64_t id;
    std::string property;
    std::string alloggiati_id;
    Date checkin;
    std::optional<Date> checkout;
    std::int64_t guests;
};

// The texts a check-in of that day may be stored as: parse_date reads
// year-month-day and day/month/year, the day and month with or without
// their leading zero.
void day_forms(const Date& d, Params& out) {
    char buf[32];
    for (bool pad_m : {true, false})
        for (bool pad_d : {true, false}) {
            std::snprintf(buf, sizeof buf,
                          pad_m ? (pad_d ? "%04d-%02d-%02d" : "%04d-%02d-%d")
                                : (pad_d ? "%04d-%d-%02d" : "%04d-%d-%d"),
                          d.year, d.month, d.day);
            out.emplace_back(std::string(buf));
            std::snprintf(buf, sizeof buf,
                          pad_d ? (pad_m ? "%02d/%02d/%04d" : "%02d/%d/%04d")
                                : (pad_m ? "%d/%02d/%04d" : "%d/%d/%04d"),
                          d.day, d.month, d.year);
            out.emplace_back(std::string(buf));
        }
}

// Every booking not cancelled whose check-in reads and falls in [from, to].
// The days' texts are matched by the database, so ten years of bookings are
// not read to find a week's arrivals.
std::vector<Arrival> arrivals_between(Store& s, const Date& from, const Date& to,
                                      std::optional<std::int64_t> property_id) {
    std::vector<Arrival> out;
    Params forms;
    for (std::int64_t day = from.serial(); day <= to.serial(); ++day)
        day_forms(date_of_serial(day), forms);
    std::string marks;
    for (std::size_t i = 0; i < forms.size(); ++i) marks += i ? ", ?" : "?";
    for (const Row& r :
         s.all("SELECT b.id, b.checkin, b.checkout, b.guests, b.external_status, b.property_id, "
               "p.name, p.alloggiati_id FROM bookings b JOIN properties p ON p.id = b.property_id "
               "WHERE trim(b.checkin) IN (" +
                   marks + ")",
               forms)) {
        auto in = parse_date(trim(r["checkin"].text()));
        if (!in || *in < from || *in > to) continue;
        if (is_cancelled_status(r["external_status"].text())) continue;
        if (property_id && r["property_id"].as_int() != *property_id) continue;
        out.push_back({r["id"].as_int(), r["name"].text(), trim(r["alloggiati_id"].text()), *in,
                       parse_date(trim(r["checkout"].text())),
                       r["guests"].is_null() ? 0 : static_cast<std::int64_t>(num(r["guests"]))});
    }
    std::sort(out.begin(), out.end(), [](const Arrival& a, const Arrival& b) {
        if (a.property != b.property) return a.property < b.property;
        return a.id < b.id;
    });
    return out;
}

std::string booking_prefix(std::int64_t id) { return "Prenotazione " + std::to_string(id); }

}  // namespace

const std::array<AlloggiatiField, 14>& alloggiati_layout() { return LAYOUT; }

std::string alloggiati_file_name(const Date& arrival) {
    return "alloggiati_" + iso_date(arrival) + ".txt";
}

std::variant<AlloggiatiFile, std::string> alloggiati_file(Store& s, const Date& arrival,
                                                          std::optional<std::int64_t> property_id) {
    AlloggiatiFile f;
    std::optional<std::string> refusal;
    s.read_transaction([&] {
        const AlloggiatiCodes codes = AlloggiatiCodes::load(s);
        if (codes.empty()) {
            refusal =
                "Tabelle Alloggiati non importate: usa \"Importa tabelle Alloggiati\" in "
                "Impostazioni.";
            return;
        }
        std::vector<std::string> lines;
        for (const Arrival& a : arrivals_between(s, arrival, arrival, property_id)) {
            std::vector<Guest> guests = read_guests(s, a.id);
            if (guests.empty()) {
                refusal = booking_prefix(a.id) + ": nessun ospite inserito.";
                return;
            }
            if (std::all_of(guests.begin(), guests.end(),
                            [](const Guest& g) { return !g.sent_at.empty(); }))
                continue;
            if (auto p = check_guests(guests, a.checkin, codes)) {
                refusal = booking_prefix(a.id) + ", ospite " + std::to_string(p->position) + ": " +
                          p->reason;
                return;
            }
            for (const Guest& g : guests)
                if (g.identity_erased || (role_is_head(g.role) && g.document_erased)) {
                    refusal = booking_prefix(a.id) + ", ospite " + std::to_string(g.position) +
                              ": i dati sono già stati cancellati dopo l'invio.";
                    return;
                }
            std::int64_t nights = a.checkout ? a.checkout->serial() - a.checkin.serial() : 0;
            if (nights < 1) {
                refusal = booking_prefix(a.id) + ": date di check-in e check-out non valide.";
                return;
            }
            nights = std::min<std::int64_t>(nights, ALLOGGIATI_MAX_NIGHTS);
            char nights_text[8];
            std::snprintf(nights_text, sizeof nights_text, "%02d", static_cast<int>(nights));
            for (const Guest& g : guests) {
                const bool head = role_is_head(g.role);
                const bool italy = trim(g.birth_state) == ITALY_STATE_CODE;
                const std::string values[14] = {
                    std::to_string(g.role),
                    dmy(a.checkin),
                    nights_text,
                    portal_text(g.surname).value_or(""),
                    portal_text(g.first_name).value_or(""),
                    std::to_string(g.sex),
                    dmy(*parse_date(g.birth_date)),
                    italy ? trim(g.birth_comune) : std::string(),
                    italy ? ascii_upper(trim(g.birth_province)) : std::string(),
                    trim(g.birth_state),
                    trim(g.citizenship),
                    head ? trim(g.document_type) : std::string(),
                    head ? portal_text(g.document_number).value_or("") : std::string(),
                    head ? trim(g.document_place) : std::string()};
                std::string line;
                for (std::size_t i = 0; i < LAYOUT.size(); ++i)
                    line += padded(values[i], LAYOUT[i].width);
                if (!a.alloggiati_id.empty())
                    line += padded(ascii_upper(a.alloggiati_id), ALLOGGIATI_APARTMENT_FIELD.width);
                lines.push_back(std::move(line));
            }
            f.bookings.push_back(a.id);
        }
        if (lines.empty()) {
            refusal = "Nessuna schedina da inviare per gli arrivi del " + dmy(arrival) + ".";
            return;
        }
        if (lines.size() > ALLOGGIATI_MAX_CARDS) {
            refusal = "Le schedine sono " + std::to_string(lines.size()) +
                      ", il portale ne accetta al massimo 1.000 per file: usa --property per "
                      "dividerle.";
            return;
        }
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i > 0) f.text += "\r\n";
            f.text += lines[i];
        }
        f.cards = static_cast<std::int64_t>(lines.size());
    });
    if (refusal) return *refusal;
    return f;
}

std::vector<std::int64_t> alloggiati_arrivals(Store& s, const Date& arrival,
                                              std::optional<std::int64_t> property_id) {
    std::vector<std::int64_t> ids;
    s.read_transaction([&] {
        for (const Arrival& a : arrivals_between(s, arrival, arrival, property_id))
            ids.push_back(a.id);
    });
    return ids;
}

std::vector<AlloggiatiDue> alloggiati_due(Store& s, const Date& today) {
    std::vector<AlloggiatiDue> out;
    s.read_transaction([&] {
        for (const Arrival& a :
             arrivals_between(s, add_days(today, -ALLOGGIATI_DUE_DAYS), today, std::nullopt)) {
            auto r = s.one(
                "SELECT count(*) AS n, count(sent_at) AS sent FROM guests WHERE booking_id = ?",
                {a.id});
            const std::int64_t cards = r ? r->get("n").as_int() : 0;
            const std::int64_t sent = r ? r->get("sent").as_int() : 0;
            if (cards > 0 && sent == cards) continue;
            AlloggiatiDue d;
            d.booking = a.id;
            d.property = a.property;
            d.checkin = a.checkin;
            d.guests = a.guests;
            d.six_hours = a.checkout && a.checkout->serial() - a.checkin.serial() == 1;
            d.deadline = d.six_hours ? a.checkin : add_days(a.checkin, 1);
            d.overdue = today > d.deadline;
            out.push_back(std::move(d));
        }
    });
    std::sort(out.begin(), out.end(), [](const AlloggiatiDue& a, const AlloggiatiDue& b) {
        if (a.checkin != b.checkin) return a.checkin < b.checkin;
        return a.booking < b.booking;
    });
    return out;
}

std::string alloggiati_due_text(const std::vector<AlloggiatiDue>& due) {
    if (due.empty()) return {};
    std::string t = std::string(ALLOGGIATI_DUE_TITLE) + ":";
    const bool late =
        std::any_of(due.begin(), due.end(), [](const AlloggiatiDue& d) { return d.overdue; });
    std::size_t shown = 0;
    for (const AlloggiatiDue& d : due) {
        // A few lines: the list keeps its room above the bookings.
        if (shown == ALLOGGIATI_BANNER_LINES) {
            t += "\n... e altre " + std::to_string(due.size() - shown) + " prenotazioni.";
            break;
        }
        ++shown;
        t += "\n" + booking_prefix(d.booking) + " - " + d.property + " - arrivo " + dmy(d.checkin) +
             " - ospiti " + std::to_string(d.guests) + " - ";
        if (d.overdue) {
            t += "SCADUTA il " + dmy(d.deadline);
        } else if (d.six_hours) {
            t += "entro 6 ore dall'arrivo";
        } else {
            t += "entro il " + dmy(d.deadline);
        }
    }
    if (late)
        t += "\nLe schedine scadute non si possono più caricare sul portale: inviale alla Questura "
             "via PEC.";
    return t;
}

std::string grouped_count(std::int64_t n) {
    std::string digits = std::to_string(n < 0 ? -n : n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += '.';
        out += digits[i];
    }
    return n < 0 ? "-" + out : out;
}

std::string alloggiati_tables_status(Store& s) {
    std::string parts, at;
    for (const Row& r : s.all("SELECT table_name, imported_at, rows FROM alloggiati_imports")) {
        for (AlloggiatiTable t : {AlloggiatiTable::places, AlloggiatiTable::document_types,
                                  AlloggiatiTable::guest_types})
            if (r["table_name"].text() == alloggiati_table_name(t)) {
                if (!parts.empty()) parts += ", ";
                parts += std::string(alloggiati_table_label(t)) + " " +
                         grouped_count(r["rows"].as_int());
            }
        at = std::max(at, r["imported_at"].text());
    }
    if (parts.empty()) return "Tabelle non ancora importate.";
    return "Tabelle importate il " + shown_time(at.substr(0, 16)) + ": " + parts + ".";
}

std::vector<Date> alloggiati_due_days(const std::vector<AlloggiatiDue>& due) {
    std::vector<Date> days;
    for (const AlloggiatiDue& d : due)
        if (std::find(days.begin(), days.end(), d.checkin) == days.end()) days.push_back(d.checkin);
    std::sort(days.begin(), days.end());
    return days;
}

std::string alloggiati_day_text(const Date& d) { return dmy(d); }

std::string alloggiati_sent_text(std::int64_t cards) {
    return "Schedine segnate come inviate: " + std::to_string(cards);
}

}  // namespace rr
