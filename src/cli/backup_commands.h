// backup FILE and restore FILE: a copy of the database on demand, and a copy
// put back in its place.
#pragma once

#include "cli/cli.h"

namespace rr {

Subcommand backup_command();
// Runs without opening the store: the file it replaces may be damaged.
Subcommand restore_command();

}  // namespace rr
