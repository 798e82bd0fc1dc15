// The guest register on the command line: `guests --booking ID`, `alloggiati
// due|sent`, and the pieces `export alloggiati`, `import guests` and `import
// alloggiati-tables` hand over to.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "cli/cli.h"

namespace rr {

Subcommand guests_command();
Subcommand alloggiati_command();

inline constexpr const char* EXPORT_ALLOGGIATI_USAGE =
    "export alloggiati --date AAAA-MM-GG FILE [--property NOME]";
// args after "alloggiati".
int run_export_alloggiati(Store& s, const std::vector<std::string>& args, std::ostream& out,
                          std::ostream& err);
// args after "guests" / "alloggiati-tables".
int run_import_guests(Store& s, const std::vector<std::string>& args, std::ostream& out,
                      std::ostream& err);
int run_import_alloggiati_tables(Store& s, const std::vector<std::string>& args, std::ostream& out,
                                 std::ostream& err);

}  // namespace rr
