// `overlaps`: the overlapping bookings that nobody has marked as no
// duplicate, as JSON.
#pragma once

#include "cli/cli.h"

namespace rr {

Subcommand overlaps_command();

}  // namespace rr
