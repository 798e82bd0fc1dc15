// Headless entry: subcommands for scheduled jobs and scripts.
#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "store/backup.h"

namespace rr {

class Store;

inline constexpr int EXIT_USAGE = 2;

// The command's output could not be written (a closed pipe, a full disk):
// what the command did is done, only its report is lost.
class OutputError : public std::runtime_error {
  public:
    OutputError() : std::runtime_error(OUTPUT_FAILED) {}
    static constexpr const char* OUTPUT_FAILED =
        "scrittura dell'uscita non riuscita: il comando è stato eseguito, ma il suo risultato "
        "non è stato scritto";
};

struct Subcommand {
    std::string name;
    std::string usage;  // one line, after the program name
    std::function<int(Store&, const std::vector<std::string>& args, std::ostream& out,
                      std::ostream& err)>
        run;
    // Set instead of run by a command that must not open the store (it
    // replaces the file): it gets the database's path.
    std::function<int(const std::filesystem::path& db, const std::vector<std::string>& args,
                      std::ostream& out, std::ostream& err)>
        run_file = {};
};

const std::vector<Subcommand>& subcommands();

// The value of a --year option: 1 to 9999; otherwise nothing, and error says
// "Anno non valido: V (da 1 a 9999)".
std::optional<int> read_year(const std::string& v, std::string& error);

// True when the arguments ask for the command line rather than the window.
bool wants_cli(int argc, char** argv);

// Runs --version, --help or a subcommand against the store in the default
// data folder; extra: subcommands that a higher layer adds (the exports).
// After the store opens, the start's own work (the daily copy, the network
// folder check; env for tests) tells its problems on err. Returns the
// process exit status.
int run_cli(int argc, char** argv, std::ostream& out, std::ostream& err,
            const std::vector<Subcommand>& extra = {}, const StartEnv& env = {});

}  // namespace rr
