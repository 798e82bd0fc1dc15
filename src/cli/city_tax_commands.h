// The headless city-tax commands: each period's return of an apartment, a
// payment to the comune, and the year's declaration worksheet, as JSON.
#pragma once

#include "cli/cli.h"

namespace rr {

// city-tax --property NOME --year ANNO [--period N]
// city-tax pay --property NOME --year ANNO --period N --date AAAA-MM-GG --amount X
//              [--reference TESTO]
// city-tax declaration --year ANNO
Subcommand city_tax_command();

}  // namespace rr
