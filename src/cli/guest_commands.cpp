#include "cli/guest_commands.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <stdexcept>

#include "base/files.h"
#include "base/json_out.h"
#include "cli/options.h"
#include "cli/period_commands.h"
#include "files/guest_import.h"
#include "model/alloggiati.h"
#include "model/guests.h"
#include "model/report_docs.h"
#include "model/settings.h"
#include "store/store.h"

namespace rr {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* GUESTS_USAGE = "guests --booking ID";
constexpr const char* ALLOGGIATI_USAGE =
    "alloggiati due | alloggiati sent --date AAAA-MM-GG [--property NOME]";
constexpr const char* IMPORT_GUESTS_USAGE = "import guests FILE | import alloggiati-tables FILE...";

int usage(std::ostream& err, const std::string& problem, const char* line) {
    err << problem << "\nUso: rorora-rovorez " << line << "\n";
    return EXIT_USAGE;
}

void flush(std::ostream& out) {
    out.flush();
    if (!out) throw std::runtime_error("scrittura dell'uscita non riuscita");
}

// A strict YYYY-MM-DD day.
std::optional<Date> iso_day(const std::string& t) {
    if (t.size() != 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
    return parse_date(t);
}

struct DayOptions {
    std::optional<Date> date;
    std::string property;
    bool has_property = false;
    std::vector<std::string> files;
};

// --date and --property, and the plain arguments; false on a usage error.
bool day_options(const std::vector<std::string>& args, DayOptions& o, std::string& problem) {
    problem = read_cli_options(args, 0,
                               {{"--date",
                                 [&](const std::string& v) {
                                     o.date = iso_day(v);
                                     if (o.date) return std::string();
                                     return "Data non valida per --date: " + v + " (AAAA-MM-GG)";
                                 }},
                                {"--property",
                                 [&](const std::string& v) {
                                     o.property = v;
                                     o.has_property = true;
                                     return std::string();
                                 }}},
                               {.plain = [&](const std::string& a) {
                                   o.files.push_back(a);
                                   return std::string();
                               }});
    if (!problem.empty()) return false;
    if (!o.date) {
        problem = "Indica il giorno degli arrivi con --date AAAA-MM-GG";
        return false;
    }
    return true;
}

// The apartment's id, or an Italian refusal.
bool property_choice(Store& s, const DayOptions& o, std::optional<std::int64_t>& id,
                     std::string& refusal) {
    if (!o.has_property) return true;
    PropMap map = props(s).map;
    if (auto unknown = unknown_property(map, o.property)) {
        refusal = *unknown;
        return false;
    }
    id = prop_id(map, o.property);
    if (!id) {
        refusal = "Immobile non trovato: " + o.property + ".";
        return false;
    }
    return true;
}

Json text_or_null(const std::string& t, bool erased) {
    if (erased || t.empty()) return Json();
    return t;
}

int run_guests(Store& s, const std::vector<std::string>& args, std::ostream& out,
               std::ostream& err) {
    if (args.size() != 2 || args[0] != "--booking")
        return usage(err, "Indica la prenotazione con --booking ID", GUESTS_USAGE);
    const std::string& key = args[1];
    if (key.empty() || key.size() > 18 || key.find_first_not_of("0123456789") != std::string::npos)
        return usage(err, "Numero di prenotazione non valido: " + key, GUESTS_USAGE);
    const std::int64_t id = std::stoll(key);
    std::vector<Guest> guests;
    bool found = false;
    s.read_transaction([&] {
        found = s.one("SELECT 1 FROM bookings WHERE id = ?", {id}).has_value();
        if (found) guests = read_guests(s, id);
    });
    if (!found) {
        err << "Prenotazione non trovata: " << id << ".\n";
        return 1;
    }
    Json list = Json::array();
    for (const Guest& g : guests) {
        const bool ie = g.identity_erased, de = g.document_erased;
        Json j;
        j["position"] = g.position;
        j["role"] = g.role;
        j["surname"] = text_or_null(g.surname, ie);
        j["first_name"] = text_or_null(g.first_name, ie);
        j["sex"] = g.sex == 1 || g.sex == 2 ? Json(g.sex) : Json();
        j["birth_date"] = text_or_null(g.birth_date, ie);
        j["birth_comune"] = text_or_null(g.birth_comune, ie);
        j["birth_province"] = text_or_null(g.birth_province, ie);
        j["birth_state"] = text_or_null(g.birth_state, ie);
        j["citizenship"] = text_or_null(g.citizenship, false);
        j["document_type"] = text_or_null(g.document_type, de);
        j["document_number"] =
            de || g.document_number.empty() ? Json() : Json(masked_document(g.document_number));
        j["document_place"] = text_or_null(g.document_place, de);
        j["residence_state"] = text_or_null(g.residence_state, false);
        j["residence_comune"] = text_or_null(g.residence_comune, false);
        j["sent_at"] = text_or_null(g.sent_at, false);
        list.push_back(std::move(j));
    }
    out << json_text(list) << "\n";
    flush(out);
    return 0;
}

int run_alloggiati(Store& s, const std::vector<std::string>& args, std::ostream& out,
                   std::ostream& err) {
    if (args.empty()) return usage(err, "Indica due o sent", ALLOGGIATI_USAGE);
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args[0] == "due") {
        if (!rest.empty()) return usage(err, "Argomento in più: " + rest[0], ALLOGGIATI_USAGE);
        Json list = Json::array();
        for (const AlloggiatiDue& d : alloggiati_due(s, today())) {
            Json j;
            j["booking"] = d.booking;
            j["property"] = d.property;
            j["checkin"] = iso_date(d.checkin);
            j["guests"] = d.guests;
            j["deadline"] = iso_date(d.deadline);
            j["overdue"] = d.overdue;
            list.push_back(std::move(j));
        }
        out << json_text(list) << "\n";
        flush(out);
        return 0;
    }
    if (args[0] == "sent") {
        DayOptions o;
        std::string problem;
        if (!day_options(rest, o, problem)) return usage(err, problem, ALLOGGIATI_USAGE);
        if (!o.files.empty())
            return usage(err, "Argomento in più: " + o.files[0], ALLOGGIATI_USAGE);
        std::optional<std::int64_t> property;
        if (!property_choice(s, o, property, problem)) {
            err << problem << "\n";
            return 1;
        }
        const std::int64_t n = mark_guests_sent(s, alloggiati_arrivals(s, *o.date, property));
        out << alloggiati_sent_text(n) << "\n";
        flush(out);
        return 0;
    }
    return usage(err, "Comando sconosciuto: alloggiati " + args[0], ALLOGGIATI_USAGE);
}

}  // namespace

int run_export_alloggiati(Store& s, const std::vector<std::string>& args, std::ostream& out,
                          std::ostream& err) {
    DayOptions o;
    std::string problem;
    if (!day_options(args, o, problem)) return usage(err, problem, EXPORT_ALLOGGIATI_USAGE);
    if (o.files.size() != 1)
        return usage(err,
                     o.files.empty() ? "Nome del file mancante" : "Argomento in più: " + o.files[1],
                     EXPORT_ALLOGGIATI_USAGE);
    std::optional<std::int64_t> property;
    if (!property_choice(s, o, property, problem)) {
        err << problem << "\n";
        return 1;
    }
    auto file = alloggiati_file(s, *o.date, property);
    if (auto* refusal = std::get_if<std::string>(&file)) {
        err << *refusal << "\n";
        return 1;
    }
    const Date now = today();
    if (*o.date != now && *o.date != add_days(now, -1)) err << ALLOGGIATI_DAY_WARNING << "\n";
    const std::string& path = o.files[0];
    try {
        write_file_atomically(std::filesystem::path(path), std::get<AlloggiatiFile>(file).text);
    } catch (const std::runtime_error& e) {
        err << cannot_write_text(path, e.what()) << "\n";
        return 1;
    }
    out << path << "\n";
    flush(out);
    return 0;
}

int run_import_guests(Store& s, const std::vector<std::string>& args, std::ostream& out,
                      std::ostream& err) {
    if (args.size() != 1) return usage(err, "Indica un file di ospiti", IMPORT_GUESTS_USAGE);
    if (is_option_like(args[0]))
        return usage(err, "Opzione sconosciuta: " + args[0], IMPORT_GUESTS_USAGE);
    GuestImport r = import_guests(s, args[0]);
    if (!r.ok) {
        err << r.text() << "\n";
        return 1;
    }
    out << r.text() << "\n";
    flush(out);
    return 0;
}

int run_import_alloggiati_tables(Store& s, const std::vector<std::string>& args, std::ostream& out,
                                 std::ostream& err) {
    if (args.empty()) return usage(err, "Indica i file delle tabelle", IMPORT_GUESTS_USAGE);
    for (const std::string& a : args)
        if (a.rfind("--", 0) == 0)
            return usage(err, "Opzione sconosciuta: " + a, IMPORT_GUESTS_USAGE);
    std::vector<std::filesystem::path> files(args.begin(), args.end());
    CodeTableImport r = import_alloggiati_tables(s, files);
    for (const std::string& l : r.lines) out << l << "\n";
    flush(out);
    if (!r.ok) {
        err << r.error << "\n";
        return 1;
    }
    return 0;
}

Subcommand guests_command() { return Subcommand{"guests", GUESTS_USAGE, run_guests}; }
Subcommand alloggiati_command() {
    return Subcommand{"alloggiati", ALLOGGIATI_USAGE, run_alloggiati};
}

}  // namespace rr
