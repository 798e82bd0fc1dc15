#include "cli/settlement_commands.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <stdexcept>

#include "base/json_out.h"
#include "base/numbers.h"
#include "cli/options.h"
#include "cli/period_commands.h"
#include "model/settlements.h"
#include "model/snapshot.h"
#include "store/store.h"

namespace rr {

namespace {

constexpr const char* SETTLEMENT_USAGE =
    "settlement close|pay --property NOME --month 1..12 --year ANNO [--date AAAA-MM-GG]";
constexpr const char* SETTLEMENTS_USAGE = "settlements [--year ANNO]";
constexpr const char* WITHHOLDING_USAGE = "withholding --year ANNO";

int usage_error(std::ostream& err, const char* usage, const std::string& message) {
    err << message << "\nUso: rorora-rovorez " << usage << "\n";
    return EXIT_USAGE;
}

struct Options {
    std::optional<std::string> property;
    std::optional<int> month;
    std::optional<int> year;
    std::optional<Date> date;
};

// allowed: the options the command takes, by name.
std::optional<Options> read_options(const std::vector<std::string>& args, std::size_t from,
                                    const std::vector<std::string>& allowed, std::string& error) {
    Options o;
    const std::vector<CliOption> all = {
        {"--property",
         [&](const std::string& v) {
             o.property = v;
             return std::string();
         }},
        {"--year",
         [&](const std::string& v) {
             std::string fault;
             o.year = read_year(v, fault);
             return fault;
         }},
        {"--month",
         [&](const std::string& v) {
             auto m = reads_whole(v);
             if (!m || *m < 1 || *m > 12) return "Mese non valido: " + v + " (da 1 a 12)";
             o.month = static_cast<int>(*m);
             return std::string();
         }},
        {"--date",
         [&](const std::string& v) {
             o.date = parse_date(v);
             return o.date ? std::string() : "Data non valida: " + v + " (AAAA-MM-GG)";
         }},
    };
    std::vector<CliOption> options;
    for (const CliOption& c : all)
        if (std::find(allowed.begin(), allowed.end(), c.name) != allowed.end())
            options.push_back(c);
    error = read_cli_options(args, from, options);
    if (!error.empty()) return std::nullopt;
    return o;
}

void finish(std::ostream& out) {
    out << "\n";
    out.flush();
    if (!out) throw OutputError();
}

Snapshot read_snapshot(Store& store) {
    std::optional<Snapshot> snap;
    store.read_transaction([&] { snap = Snapshot::load(store); });
    return std::move(*snap);
}

int run_settlement(Store& store, const std::vector<std::string>& args, std::ostream& out,
                   std::ostream& err) {
    if (args.empty() || (args[0] != "close" && args[0] != "pay"))
        return usage_error(err, SETTLEMENT_USAGE,
                           args.empty() ? std::string("Azione mancante: close o pay")
                                        : "Azione sconosciuta: " + args[0]);
    const bool pay = args[0] == "pay";
    std::string error;
    const std::vector<std::string> allowed = {"--property", "--month", "--year", "--date"};
    auto o = read_options(args, 1, allowed, error);
    if (!o) return usage_error(err, SETTLEMENT_USAGE, error);
    if (!o->property || !o->month || !o->year)
        return usage_error(err, SETTLEMENT_USAGE, "Servono --property, --month e --year");

    const Snapshot before = read_snapshot(store);
    if (auto unknown = unknown_property(before.prop_map, *o->property);
        unknown || *o->property == ALL) {
        err << (unknown ? *unknown : "Immobile non trovato: " + *o->property + ".") << "\n";
        return 1;
    }
    const std::int64_t pid = *prop_id(before.prop_map, *o->property);
    try {
        if (pay)
            pay_settlement(store, pid, *o->year, *o->month, o->date ? *o->date : today());
        else
            close_settlements(store, {pid}, *o->year, *o->month, closing_stamp(o->date));
    } catch (const SettlementError& e) {
        err << e.what() << "\n";
        return 1;
    }
    const Snapshot after = read_snapshot(store);
    const SettlementRec* r = find_settlement(after, pid, *o->year, *o->month);
    if (!r) throw std::runtime_error("liquidazione non trovata dopo la scrittura");
    ShortLetOwners owners(after);
    out << json_text(settlement_json(after, *r, owners));
    finish(out);
    return 0;
}

}  // namespace

Subcommand settlement_command() {
    return Subcommand{"settlement", SETTLEMENT_USAGE, run_settlement};
}

Subcommand settlements_command() {
    return Subcommand{"settlements", SETTLEMENTS_USAGE,
                      [](Store& store, const std::vector<std::string>& args, std::ostream& out,
                         std::ostream& err) {
                          std::string error;
                          auto o = read_options(args, 0, {"--year"}, error);
                          if (!o) return usage_error(err, SETTLEMENTS_USAGE, error);
                          const Snapshot snap = read_snapshot(store);
                          JsonArrayWriter list(out);
                          ShortLetOwners owners(snap);
                          for (const SettlementRec* r : settlements_in_order(snap, o->year))
                              list.add(settlement_json(snap, *r, owners));
                          list.finish();
                          finish(out);
                          return 0;
                      }};
}

Subcommand withholding_command() {
    return Subcommand{"withholding", WITHHOLDING_USAGE,
                      [](Store& store, const std::vector<std::string>& args, std::ostream& out,
                         std::ostream& err) {
                          std::string error;
                          auto o = read_options(args, 0, {"--year"}, error);
                          if (!o) return usage_error(err, WITHHOLDING_USAGE, error);
                          if (!o->year) return usage_error(err, WITHHOLDING_USAGE, "Serve --year");
                          const Snapshot snap = read_snapshot(store);
                          out << json_text(to_json(withholding(snap, *o->year)));
                          finish(out);
                          return 0;
                      }};
}

}  // namespace rr
