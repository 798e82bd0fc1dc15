// The headless period commands: `totals` and `bookings` print the figures of
// a period as JSON.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "model/totals.h"

namespace rr {

// Reads --property NAME, --month Tutti|1..12 and --year TEXT. On a usage
// fault returns nothing and sets error to the message.
std::optional<PeriodFilter> parse_period_args(const std::vector<std::string>& args,
                                              std::string& error);

Subcommand totals_command();
Subcommand bookings_command();

}  // namespace rr
