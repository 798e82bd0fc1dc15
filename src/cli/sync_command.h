// The headless synchronisation: `sync lodgify` runs one quiet Lodgify run with
// the stored configuration, for scheduled jobs; `sync channel PROVIDER` one
// provider's; `sync ical` every saved calendar feed.
#pragma once

#include "cli/cli.h"

namespace rr {

// Prints the summary line on stdout and exits 0 on a completed run; prints
// the warning or error text on stderr and exits 1 otherwise; a provider other
// than "lodgify" or a further argument is a usage error (2).
Subcommand sync_command();

}  // namespace rr
