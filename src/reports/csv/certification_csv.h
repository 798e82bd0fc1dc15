// The year's figures per owner for the certification of the withheld tax.
#pragma once

#include <string>
#include <vector>

#include "model/settlements.h"

namespace rr {

const std::vector<std::string>& certification_csv_header();
// One line per owner: texts from outside pass the formula guard, amounts
// have two decimals and a decimal comma.
std::string certification_csv(const Withholding& w);
// "certificazione_cedolare_{year}.csv".
std::string certification_file_name(int year);
// "Esporta dati certificazione {year}".
std::string certification_button_text(int year);

}  // namespace rr
