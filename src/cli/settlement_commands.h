// The headless settlement commands: close and pay an apartment's month, list
// the stored settlements and the withheld tax of a year, as JSON.
#pragma once

#include "cli/cli.h"

namespace rr {

Subcommand settlement_command();
Subcommand settlements_command();
Subcommand withholding_command();

}  // namespace rr
