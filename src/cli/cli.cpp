#include "cli/cli.h"

#include <exception>
#include <optional>
#include <ostream>

#include "base/names.h"
#include "base/numbers.h"
#include "channels/config.h"
#include "cli/backup_commands.h"
#include "cli/channel_commands.h"
#include "cli/city_tax_commands.h"
#include "cli/guest_commands.h"
#include "cli/overlap_command.h"
#include "cli/period_commands.h"
#include "cli/settlement_commands.h"
#include "cli/sync_command.h"
#include "store/bin.h"
#include "store/store.h"

namespace rr {

namespace {

void usage(std::ostream& o, const std::vector<Subcommand>& extra) {
    o << "Uso: rorora-rovorez [--version | --help | COMANDO [OPZIONI]]\n"
         "Senza argomenti apre la finestra del programma.\n\nComandi:\n";
    for (const auto& c : subcommands()) o << "  rorora-rovorez " << c.usage << "\n";
    for (const auto& c : extra) o << "  rorora-rovorez " << c.usage << "\n";
}

}  // namespace

const std::vector<Subcommand>& subcommands() {
    static const std::vector<Subcommand> cmds = {
        totals_command(),     bookings_command(),    sync_command(),        import_command(),
        settlement_command(), settlements_command(), withholding_command(), backup_command(),
        restore_command(),    overlaps_command(),    occupancy_command(),   diagnostics_command(),
        city_tax_command(),   guests_command(),      alloggiati_command(),
    };
    return cmds;
}

bool wants_cli(int argc, char** argv) {
    // Qt's own options (-platform, -style...) start with a single dash and
    // still open the window.
    if (argc < 2) return false;
    std::string a = argv[1];
    return a.rfind("-", 0) != 0 || a.rfind("--", 0) == 0;
}

int run_cli(int argc, char** argv, std::ostream& out, std::ostream& err,
            const std::vector<Subcommand>& extra, const StartEnv& env) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        usage(err, extra);
        return EXIT_USAGE;
    }
    const std::string& cmd = args[0];
    if (cmd == "--version") {
        out << APP << " " << VER << "\n";
        return 0;
    }
    if (cmd == "--help" || cmd == "-h") {
        usage(out, extra);
        return 0;
    }
    std::vector<const Subcommand*> all;
    for (const auto& c : subcommands()) all.push_back(&c);
    for (const auto& c : extra) all.push_back(&c);
    for (const Subcommand* found : all) {
        const Subcommand& c = *found;
        if (c.name != cmd) continue;
        std::vector<std::string> rest(args.begin() + 1, args.end());
        std::filesystem::path file;
        try {
            file = Store::default_file();
        } catch (const std::exception& e) {
            err << "Errore: " << e.what() << "\n";
            return 1;
        }
        if (c.run_file) {
            try {
                return c.run_file(file, rest, out, err);
            } catch (const std::exception& e) {
                err << "Errore: " << e.what() << "\n";
                return 1;
            }
        }
        // Every command that opens the store holds the database's lock
        // shared, so that a restore, which takes it whole, never replaces
        // the file under a command at work.
        std::optional<DatabaseLock> lock;
        try {
            lock.emplace(file);
        } catch (const std::exception&) {
            // Without the lock file the command still runs, as the window does.
        }
        if (lock && !lock->share(RESTORE_WAIT)) {
            err << RESTORE_UNDER_WAY << "\n";
            return 1;
        }
        if (auto copy = copy_for_missing_database(file)) {
            err << missing_database_text(*copy) << "\n";
            return 1;
        }
        remove_dead_temporaries(file);
        try {
            Store store(file);
            StartNotes notes = after_open(store, env);
            // The log is told, never a reason to stop the start.
            try {
                for (const std::string& line : notes.bin_log)
                    channel_log(store, BIN_LOG_SOURCE, "ATTENZIONE", line);
            } catch (const std::exception&) {
            }
            if (!notes.copy_problem.empty()) err << notes.copy_problem << "\n";
            if (notes.network_folder) err << NETWORK_FOLDER_WARNING << "\n";
            return c.run(store, rest, out, err);
        } catch (const OutputError& e) {
            // Not the database's fault: the file is not named.
            err << "Errore: " << e.what() << "\n";
            return 1;
        } catch (const std::exception& e) {
            err << "Errore: " << file.string() << ": " << store_error_text(e) << "\n";
            return 1;
        }
    }
    err << "Comando sconosciuto: " << cmd << "\n";
    usage(err, extra);
    return EXIT_USAGE;
}

std::optional<int> read_year(const std::string& v, std::string& error) {
    auto y = reads_whole(v);
    if (!y || *y < 1 || *y > 9999) {
        error = "Anno non valido: " + v + " (da 1 a 9999)";
        return std::nullopt;
    }
    return static_cast<int>(*y);
}

}  // namespace rr
