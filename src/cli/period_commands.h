// The headless period commands: `totals`, `bookings` and `occupancy` print
// the figures of a period as JSON.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "model/totals.h"

namespace rr {

// Reads --property NAME, --month Tutti|1..12 and --year 1..9999. On a usage
// fault returns nothing and sets error to the message.
std::optional<PeriodFilter> parse_period_args(const std::vector<std::string>& args,
                                              std::string& error);

// The exit-1 message for a --property that names no apartment (its exact
// stored name, or a shown form "NAME (CITY)" / "NAME (#ID)"; ALL means
// every apartment) or a name that more than one apartment has, or nothing
// when it names one. A typo in a scheduled export must not silently mean
// every apartment.
std::optional<std::string> unknown_property(const PropMap& map, const std::string& choice);

Subcommand totals_command();
Subcommand bookings_command();
// Nights sold, occupancy, ADR and RevPAR of the period, in all and by apartment.
Subcommand occupancy_command();

}  // namespace rr
