#include "cli/backup_commands.h"

#include <filesystem>
#include <ostream>
#include <stdexcept>

#include "cli/options.h"
#include "store/backup.h"
#include "store/store.h"

namespace rr {

namespace {

constexpr const char* BACKUP_USAGE = "backup FILE";
constexpr const char* RESTORE_USAGE = "restore FILE";

bool one_file(const std::vector<std::string>& args, const char* usage, std::ostream& err) {
    if (args.size() == 1 && !args[0].empty() && !is_option_like(args[0])) return true;
    err << (!args.empty() && is_option_like(args[0]) ? "Opzione sconosciuta: " + args[0]
            : args.size() > 1                        ? "Argomento in più: " + args[1]
                                                     : std::string("File mancante"))
        << "\nUso: rorora-rovorez " << usage << "\n";
    return false;
}

void flush(std::ostream& out) {
    out.flush();
    if (!out) throw OutputError();
}

}  // namespace

Subcommand backup_command() {
    return Subcommand{"backup", BACKUP_USAGE,
                      [](Store& store, const std::vector<std::string>& args, std::ostream& out,
                         std::ostream& err) {
                          if (!one_file(args, BACKUP_USAGE, err)) return EXIT_USAGE;
                          const std::filesystem::path target = std::filesystem::absolute(args[0]);
                          try {
                              write_copy(store, target);
                          } catch (const std::exception& e) {
                              err << COPY_FAILED << e.what() << "\n";
                              return 1;
                          }
                          out << target.string() << "\n";
                          flush(out);
                          return 0;
                      }};
}

Subcommand restore_command() {
    Subcommand c{"restore", RESTORE_USAGE, nullptr};
    c.run_file = [](const std::filesystem::path& db, const std::vector<std::string>& args,
                    std::ostream& out, std::ostream& err) {
        if (!one_file(args, RESTORE_USAGE, err)) return EXIT_USAGE;
        RestoreOutcome o = restore_copy(db, std::filesystem::absolute(args[0]));
        if (!o.done) {
            err << o.problem << "\n";
            return 1;
        }
        out << "Copia ripristinata in " << db.string() << "\n";
        if (!o.kept.empty()) out << "Database precedente conservato in " << o.kept.string() << "\n";
        if (!o.migrated_from.empty())
            out << "Copia aggiornata alla versione attuale; com'era è conservata in "
                << o.migrated_from.string() << "\n";
        if (!o.dropped.empty()) out << dropped_text(o.dropped) << "\n";
        flush(out);
        return 0;
    };
    return c;
}

}  // namespace rr
