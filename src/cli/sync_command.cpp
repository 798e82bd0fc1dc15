#include "cli/sync_command.h"

#include <ostream>
#include <stdexcept>

#include "cli/channel_commands.h"
#include "lodgify/config.h"
#include "lodgify/sync.h"
#include "store/lodgify_tables.h"

namespace rr {

namespace {

constexpr const char* SYNC_USAGE = "sync lodgify | sync channel PROVIDER | sync ical";

}  // namespace

Subcommand sync_command() {
    return Subcommand{"sync", SYNC_USAGE,
                      [](Store& store, const std::vector<std::string>& args, std::ostream& out,
                         std::ostream& err) {
                          if (!args.empty() && args[0] == "ical") {
                              if (args.size() == 1) return run_ical_sync(store, out, err);
                              err << "Argomento in più: " << args[1] << "\nUso: rorora-rovorez "
                                  << SYNC_USAGE << "\n";
                              return EXIT_USAGE;
                          }
                          if (args.size() == 2 && args[0] == "channel")
                              return run_channel_sync(store, args[1], out, err);
                          if (!args.empty() && args[0] == "channel") {
                              err << (args.size() == 1 ? std::string("Provider mancante")
                                                       : "Argomento in più: " + args[2])
                                  << "\nUso: rorora-rovorez " << SYNC_USAGE << "\n";
                              return EXIT_USAGE;
                          }
                          if (args.size() != 1 || args[0] != "lodgify") {
                              err << (args.empty()           ? std::string("Servizio mancante")
                                      : args[0] != "lodgify" ? "Servizio sconosciuto: " + args[0]
                                                             : "Argomento in più: " + args[1])
                                  << "\nUso: rorora-rovorez " << SYNC_USAGE << "\n";
                              return EXIT_USAGE;
                          }
                          LodgifyFields fields;
                          ConfigLoad load = lodgify_load_config(store, fields);
                          // Saving the empty field would erase the stored key.
                          if (load.key_unreadable) {
                              err << KEY_UNREADABLE << "\n";
                              return 1;
                          }
                          SourceOutcome o = lodgify_sync(store, fields, true);
                          if (o.completed) {
                              out << o.summary << "\n";
                              out.flush();
                              if (!out) throw OutputError();
                              return 0;
                          }
                          err << o.problem << "\n";
                          return 1;
                      }};
}

}  // namespace rr
