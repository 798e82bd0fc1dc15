// The city-tax return of an apartment's year and the year's declaration
// worksheet as CSV files, under the program's CSV rules (csv_export.h):
// counts in plain digits, amounts as "2.50".
#pragma once

#include <string>
#include <vector>

#include "model/city_tax_returns.h"

namespace rr {

// One line per period, then an empty line and one line per payment.
std::string city_tax_return_csv(const CityTaxReturn& r);
// Per apartment its four quarters; then the payments, the presences the
// portals collected and the points to check, each under its own header.
std::string city_tax_declaration_csv(const std::vector<CityTaxDeclaration>& d);

}  // namespace rr
