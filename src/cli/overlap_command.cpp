#include "cli/overlap_command.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <stdexcept>

#include "base/json_out.h"
#include "base/names.h"
#include "cli/period_commands.h"
#include "model/overlaps.h"
#include "model/snapshot.h"
#include "store/store.h"

namespace rr {

namespace {

constexpr const char* USAGE = "overlaps [--property NOME]";

nlohmann::ordered_json booking_json(const BookingRec& b) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["id"] = b.id;
    j["guest"] = b.guest;
    j["platform"] = b.platform;
    j["source"] = b.external_source;
    j["checkin"] = b.checkin;
    j["checkout"] = b.checkout;
    j["gross"] = b.figures.gross;
    return j;
}

int run(Store& store, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string property = ALL;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string problem;
        if (a != "--property")
            problem = "Opzione sconosciuta: " + a;
        else if (i + 1 >= args.size())
            problem = "Valore mancante per " + a;
        if (!problem.empty()) {
            err << problem << "\nUso: rorora-rovorez " << USAGE << "\n";
            return EXIT_USAGE;
        }
        property = args[++i];
    }
    std::optional<Snapshot> snap;
    store.read_transaction([&] { snap = Snapshot::load(store); });
    if (auto unknown = unknown_property(snap->prop_map, property)) {
        err << *unknown << "\n";
        return 1;
    }
    JsonArrayWriter list(out);
    for (const OverlapPair* p : snap->overlaps().open_pairs(*snap, property)) {
        nlohmann::ordered_json item = nlohmann::ordered_json::object();
        item["property"] = p->first->imm ? *p->first->imm : std::string();
        item["kind"] = overlap_kind_code(p->kind);
        item["nights"] = p->nights;
        item["first"] = booking_json(*p->first);
        item["second"] = booking_json(*p->second);
        list.add(item);
    }
    list.finish();
    out << "\n";
    out.flush();
    if (!out) throw std::runtime_error("scrittura dell'uscita non riuscita");
    return 0;
}

}  // namespace

Subcommand overlaps_command() { return Subcommand{"overlaps", USAGE, run}; }

}  // namespace rr
