// `overlaps`: the overlapping bookings that nobody has marked as no
// duplicate, as JSON.
#pragma once

#include <cstdint>
#include <string>

#include "cli/cli.h"

namespace rr {

// Pairs written at most; the rest are counted on stderr.
inline constexpr std::int64_t OVERLAPS_SHOWN = 100000;
// "Coppie: 1.000.000, mostrate le prime 100.000."
std::string overlaps_cut_text(std::int64_t pairs);

Subcommand overlaps_command();

}  // namespace rr
