// The headless `export` subcommand: the PDF reports and the CSV files that
// the tabs would export for the given filter values.
#pragma once

#include "cli/cli.h"

namespace rr {

Subcommand export_command();

}  // namespace rr
