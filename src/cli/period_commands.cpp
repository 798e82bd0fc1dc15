#include "cli/period_commands.h"

#include <nlohmann/json.hpp>
#include <ostream>

#include "base/names.h"
#include "base/numbers.h"
#include "model/snapshot.h"
#include "store/store.h"

namespace rr {

namespace {

constexpr const char* PERIOD_OPTIONS = "[--property NOME] [--month Tutti|1..12] [--year ANNO]";

std::optional<std::string> valid_month(const std::string& text) {
    if (text == ALL_MONTHS) return text;
    auto m = reads_whole(text);
    if (!m || *m < 1 || *m > 12) return std::nullopt;
    return std::to_string(*m);
}

int usage_error(std::ostream& err, const std::string& cmd, const std::string& message) {
    err << message << "\nUso: rorora-rovorez " << cmd << " " << PERIOD_OPTIONS << "\n";
    return EXIT_USAGE;
}

template <typename Print>
Subcommand period_command(const std::string& name, Print print) {
    return Subcommand{name, name + " " + PERIOD_OPTIONS,
                      [name, print](Store& store, const std::vector<std::string>& args,
                                    std::ostream& out, std::ostream& err) {
                          std::string error;
                          auto filter = parse_period_args(args, error);
                          if (!filter) return usage_error(err, name, error);
                          Snapshot snap = Snapshot::load(store);
                          out << print(snap, *filter).dump(2) << "\n";
                          return 0;
                      }};
}

}  // namespace

std::optional<PeriodFilter> parse_period_args(const std::vector<std::string>& args,
                                              std::string& error) {
    PeriodFilter f;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a != "--property" && a != "--month" && a != "--year") {
            error = "Opzione sconosciuta: " + a;
            return std::nullopt;
        }
        if (i + 1 >= args.size()) {
            error = "Valore mancante per " + a;
            return std::nullopt;
        }
        const std::string& v = args[++i];
        if (a == "--property") {
            f.property = v;
        } else if (a == "--year") {
            f.year = v;
        } else {
            auto m = valid_month(v);
            if (!m) {
                error = "Mese non valido: " + v + " (Tutti o da 1 a 12)";
                return std::nullopt;
            }
            f.month = *m;
        }
    }
    return f;
}

Subcommand totals_command() {
    return period_command("totals", [](const Snapshot& snap, const PeriodFilter& f) {
        return to_json(totals(snap, f));
    });
}

Subcommand bookings_command() {
    return period_command("bookings", [](const Snapshot& snap, const PeriodFilter& f) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const BookingRec* b : filtered_bookings(snap, f)) {
            nlohmann::ordered_json item = nlohmann::ordered_json::object();
            item["id"] = b->id;
            item["imm"] = b->imm ? nlohmann::ordered_json(*b->imm) : nlohmann::ordered_json();
            item["figures"] = to_json(b->figures);
            list.push_back(std::move(item));
        }
        return list;
    });
}

}  // namespace rr
