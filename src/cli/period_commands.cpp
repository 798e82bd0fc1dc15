#include "cli/period_commands.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <stdexcept>

#include "base/json_out.h"
#include "base/names.h"
#include "base/numbers.h"
#include "cli/options.h"
#include "model/occupancy.h"
#include "model/occupancy_load.h"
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

// print writes the command's JSON (without the final line break).
using Load = Snapshot (*)(Store&, const PeriodFilter&);

// Only figures are printed: the records carry no more.
Snapshot lean_load(Store& s, const PeriodFilter&) {
    return Snapshot::load(s, std::nullopt, Snapshot::Records::lean);
}

const Snapshot& heads_of(const Snapshot& snap) { return snap; }
const Snapshot& heads_of(const OccupancyLoad& load) { return load.heads; }

// load gives a Snapshot, or a command's own load with its heads.
template <typename Print, typename LoadFn = Load>
Subcommand period_command(const std::string& name, Print print, LoadFn load = lean_load) {
    return Subcommand{
        name, name + " " + PERIOD_OPTIONS,
        [name, print, load](Store& store, const std::vector<std::string>& args, std::ostream& out,
                            std::ostream& err) {
            std::string error;
            auto filter = parse_period_args(args, error);
            if (!filter) return usage_error(err, name, error);
            // One read transaction: a writer committing meanwhile
            // cannot mix two states into one set of figures.
            std::optional<decltype(load(store, *filter))> snap;
            store.read_transaction([&] { snap.emplace(load(store, *filter)); });
            if (auto unknown = unknown_property(heads_of(*snap).prop_map, filter->property)) {
                err << *unknown << "\n";
                return 1;
            }
            print(*snap, *filter, out);
            out << "\n";
            out.flush();
            if (!out) throw OutputError();
            return 0;
        }};
}

}  // namespace

std::optional<PeriodFilter> parse_period_args(const std::vector<std::string>& args,
                                              std::string& error) {
    PeriodFilter f;
    error = read_cli_options(args, 0,
                             {{"--property",
                               [&](const std::string& v) {
                                   f.property = v;
                                   return std::string();
                               }},
                              {"--month",
                               [&](const std::string& v) {
                                   auto m = valid_month(v);
                                   if (!m) return "Mese non valido: " + v + " (Tutti o da 1 a 12)";
                                   f.month = *m;
                                   return std::string();
                               }},
                              {"--year", [&](const std::string& v) {
                                   std::string fault;
                                   if (auto y = read_year(v, fault)) f.year = std::to_string(*y);
                                   return fault;
                               }}});
    if (!error.empty()) return std::nullopt;
    return f;
}

std::optional<std::string> unknown_property(const PropMap& map, const std::string& choice) {
    if (choice == ALL) return std::nullopt;
    // One name for two apartments would silently mean one of them.
    if (auto forms = map.same_name(choice); !forms.empty()) return same_name_text(choice, forms);
    if (map.contains(choice)) return std::nullopt;
    return "Immobile non trovato: " + choice + ".";
}

Subcommand totals_command() {
    return period_command(
        "totals",
        [](const Snapshot& snap, const PeriodFilter& f, std::ostream& out) {
            out << json_text(to_json(totals(snap, f)));
        },
        [](Store& s, const PeriodFilter& f) {
            // The period's bookings added up as they are read, none kept.
            return Snapshot::load_sums(s, [&f](const Snapshot& heads) {
                const ResolvedPeriod p = resolve(heads, f);
                return RecordPeriod{p.property, p.year, p.month};
            });
        });
}

Subcommand bookings_command() {
    return period_command(
        "bookings", [](const Snapshot& snap, const PeriodFilter& f, std::ostream& out) {
            // Item by item: 100,000 bookings would otherwise be held three
            // times over (the tree, its text and the snapshot).
            JsonArrayWriter list(out);
            for (const BookingRec* b : filtered_bookings(snap, f)) {
                nlohmann::ordered_json item = nlohmann::ordered_json::object();
                item["id"] = b->id;
                item["imm"] = b->imm ? nlohmann::ordered_json(*b->imm) : nlohmann::ordered_json();
                item["figures"] = to_json(b->figures);
                item["currency"] = b->currency.empty() ? std::string(EURO) : b->currency;
                list.add(item);
            }
            list.finish();
        });
}

Subcommand occupancy_command() {
    return period_command(
        "occupancy",
        [](const OccupancyLoad& load, const PeriodFilter& f, std::ostream& out) {
            out << json_text(to_json(occupancy(load, f)));
        },
        // Only the stays the figures count, no booking record.
        [](Store& s, const PeriodFilter& f) { return load_occupancy(s, f); });
}

}  // namespace rr
