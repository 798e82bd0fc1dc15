#include "cli/city_tax_commands.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <stdexcept>

#include "base/json_out.h"
#include "base/numbers.h"
#include "base/text.h"
#include "cli/options.h"
#include "model/city_tax_returns.h"
#include "model/snapshot.h"
#include "store/store.h"

namespace rr {

namespace {

constexpr const char* RETURN_USAGE = "city-tax --property NOME --year ANNO [--period N]";
constexpr const char* PAY_USAGE =
    "city-tax pay --property NOME --year ANNO --period N --date AAAA-MM-GG --amount IMPORTO "
    "[--reference TESTO]";
constexpr const char* DECLARATION_USAGE = "city-tax declaration --year ANNO";

int usage_error(std::ostream& err, const char* usage, const std::string& message) {
    err << message << "\nUso: rorora-rovorez " << usage << "\n";
    return EXIT_USAGE;
}

void finish(std::ostream& out) {
    out << "\n";
    out.flush();
    if (!out) throw std::runtime_error("scrittura dell'uscita non riuscita");
}

// The options given, by name; each allowed at most once.
std::optional<std::map<std::string, std::string>> read_options(
    const std::vector<std::string>& args, std::size_t from, const std::vector<std::string>& allowed,
    std::string& error) {
    std::map<std::string, std::string> o;
    std::vector<CliOption> options;
    for (const std::string& name : allowed)
        options.push_back({name, [&o, name](const std::string& v) {
                               o[name] = v;
                               return std::string();
                           }});
    error = read_cli_options(args, from, options, {.once = true});
    if (!error.empty()) return std::nullopt;
    return o;
}

// The apartment by its exact stored name.
std::optional<std::int64_t> find_property(const Snapshot& snap, const std::string& name,
                                          std::ostream& err) {
    auto id = snap.prop_map.find(name);
    if (!id) err << "Immobile non trovato: " << name << ".\n";
    return id;
}

std::string period_range_error(const std::string& text, TaxPeriodKind k) {
    return "Periodo non valido: " + text + " (da 1 a " + std::to_string(periods_in_year(k)) +
           ", periodo " + ascii_lower(tax_period_label(k)) + ")";
}

int run_return(Store& store, const std::vector<std::string>& args, std::ostream& out,
               std::ostream& err) {
    std::string error;
    auto o = read_options(args, 0, {"--property", "--year", "--period"}, error);
    if (!o) return usage_error(err, RETURN_USAGE, error);
    if (!o->count("--property")) return usage_error(err, RETURN_USAGE, "Serve --property");
    if (!o->count("--year")) return usage_error(err, RETURN_USAGE, "Serve --year");
    auto year = read_year(o->at("--year"), error);
    if (!year) return usage_error(err, RETURN_USAGE, error);
    std::optional<std::int64_t> period;
    if (o->count("--period")) {
        period = reads_whole(o->at("--period"));
        if (!period)
            return usage_error(err, RETURN_USAGE, "Periodo non valido: " + o->at("--period"));
    }
    std::optional<Snapshot> snap;
    std::vector<CityTaxPayment> payments;
    store.read_transaction([&] {
        snap = Snapshot::load(store);
        if (auto id = snap->prop_map.find(o->at("--property")))
            payments = city_tax_payments(store, *id, *year);
    });
    auto id = find_property(*snap, o->at("--property"), err);
    if (!id) return 1;
    CityTaxReturn r = city_tax_return(*snap, payments, *id, *year);
    if (period) {
        if (*period < 1 || *period > periods_in_year(r.terms.kind))
            return usage_error(err, RETURN_USAGE,
                               period_range_error(o->at("--period"), r.terms.kind));
        std::erase_if(r.periods, [&](const PeriodReturn& p) { return p.period != *period; });
    }
    out << json_text(to_json(r));
    finish(out);
    return 0;
}

int run_pay(Store& store, const std::vector<std::string>& args, std::ostream& out,
            std::ostream& err) {
    std::string error;
    auto o = read_options(
        args, 1, {"--property", "--year", "--period", "--date", "--amount", "--reference"}, error);
    if (!o) return usage_error(err, PAY_USAGE, error);
    for (const char* need : {"--property", "--year", "--period", "--date", "--amount"})
        if (!o->count(need)) return usage_error(err, PAY_USAGE, std::string("Serve ") + need);
    auto year = read_year(o->at("--year"), error);
    if (!year) return usage_error(err, PAY_USAGE, error);
    auto period = reads_whole(o->at("--period"));
    if (!period) return usage_error(err, PAY_USAGE, "Periodo non valido: " + o->at("--period"));
    auto day = parse_date(o->at("--date"));
    if (!day || o->at("--date").size() != 10 || o->at("--date")[4] != '-')
        return usage_error(err, PAY_USAGE, "Data non valida: " + o->at("--date") + " (AAAA-MM-GG)");
    auto amount = read_payment_amount(o->at("--amount"));
    if (!amount)
        return usage_error(err, PAY_USAGE,
                           "Importo non valido: " + o->at("--amount") +
                               " (maggiore di zero, per esempio 1.234,56 o 1234.56)");
    const std::string reference = o->count("--reference") ? o->at("--reference") : "";

    std::optional<std::int64_t> id;
    std::optional<TaxPeriodKind> kind;
    store.read_transaction([&] {
        if (auto row = store.one("SELECT * FROM properties WHERE name = ? ORDER BY id LIMIT 1",
                                 {o->at("--property")})) {
            id = whole(row->get("id"));
            kind = city_tax_terms(*row).kind;
        }
    });
    if (!id) {
        err << "Immobile non trovato: " << o->at("--property") << ".\n";
        return 1;
    }
    if (*period < 1 || *period > periods_in_year(*kind))
        return usage_error(err, PAY_USAGE, period_range_error(o->at("--period"), *kind));
    PaymentEntry e;
    e.property_id = *id;
    e.year = *year;
    e.period = static_cast<int>(*period);
    e.paid_on = iso_date(*day);
    e.amount = *amount;
    e.reference = reference;
    std::int64_t pid = 0;
    try {
        pid = add_city_tax_payment(store, e);
    } catch (const std::invalid_argument& ex) {
        err << ex.what() << "\n";
        return 1;
    }
    nlohmann::ordered_json j;
    j["id"] = static_cast<long long>(pid);
    j["property"] = o->at("--property");
    j["year"] = e.year;
    j["period"] = e.period;
    j["date"] = e.paid_on;
    j["amount"] = cents(e.amount);
    j["reference"] = trim(e.reference);
    out << json_text(j);
    finish(out);
    return 0;
}

int run_declaration(Store& store, const std::vector<std::string>& args, std::ostream& out,
                    std::ostream& err) {
    std::string error;
    auto o = read_options(args, 1, {"--year"}, error);
    if (!o) return usage_error(err, DECLARATION_USAGE, error);
    if (!o->count("--year")) return usage_error(err, DECLARATION_USAGE, "Serve --year");
    auto year = read_year(o->at("--year"), error);
    if (!year) return usage_error(err, DECLARATION_USAGE, error);
    std::optional<Snapshot> snap;
    std::vector<CityTaxPayment> payments;
    store.read_transaction([&] {
        snap = Snapshot::load(store);
        payments = city_tax_payments(store, std::nullopt, *year);
    });
    out << json_text(to_json(city_tax_declaration(*snap, payments, *year)));
    finish(out);
    return 0;
}

}  // namespace

Subcommand city_tax_command() {
    return Subcommand{"city-tax",
                      std::string(RETURN_USAGE) + "\n  rorora-rovorez " + PAY_USAGE +
                          "\n  rorora-rovorez " + DECLARATION_USAGE,
                      [](Store& store, const std::vector<std::string>& args, std::ostream& out,
                         std::ostream& err) {
                          if (!args.empty() && args[0] == "pay")
                              return run_pay(store, args, out, err);
                          if (!args.empty() && args[0] == "declaration")
                              return run_declaration(store, args, out, err);
                          return run_return(store, args, out, err);
                      }};
}

}  // namespace rr
