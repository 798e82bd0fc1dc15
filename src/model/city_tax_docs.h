// The city-tax documents without any drawing: the rows of an apartment's
// periods as the window shows them, the PDF of the return ("Esporta
// riepilogo") and the year's declaration worksheet, all from the returns
// of model/city_tax_returns.h.
#pragma once

#include <string>
#include <vector>

#include "model/city_tax_returns.h"
#include "model/dashboard_rows.h"
#include "model/report_docs.h"

namespace rr {

inline constexpr const char* CITY_TAX_TAB_TITLE = "Imposta di soggiorno";
// Said on every document: the rule by which a stay falls in a period.
inline constexpr const char* CITY_TAX_CHECKIN_RULE =
    "Ogni soggiorno è contato per intero nel periodo del suo check-in, come in ogni altra cifra "
    "del programma.";

// The columns of the periods table and of its PDF.
const std::vector<TableColumn>& city_tax_period_columns();
// One line per period: "1° trimestre 2026", from, to, due day, presences,
// amounts in euro, the state ("Saldato", "Da versare", "Scaduto",
// "Versato in eccesso", "Nulla da versare").
TextTable city_tax_period_rows(const CityTaxReturn& r, const Date& today);
// The line under them: "Totale anno" and the year's sums.
std::vector<std::string> city_tax_period_total(const CityTaxReturn& r);
// The state of a period on a day.
std::string period_state(const PeriodReturn& p, const Date& today);

// The payments of the return, by date: date (dd/mm/yyyy), period, amount,
// reference.
const std::vector<TableColumn>& city_tax_payment_columns();
TextTable city_tax_payment_rows(const CityTaxReturn& r);

// "imposta_soggiorno_{apartment}_{year}" and "dichiarazione_imposta_soggiorno_{year}",
// without extension; characters a file name cannot hold become "_".
std::string city_tax_return_file_stem(const CityTaxReturn& r);
std::string city_tax_declaration_file_stem(int year);
// "Dichiarazione imposta di soggiorno {anno} — prospetto".
std::string city_tax_declaration_title(int year);

ReportDoc city_tax_return_doc(const CityTaxReturn& r, const Date& today);
ReportDoc city_tax_declaration_doc(const std::vector<CityTaxDeclaration>& d, int year);

}  // namespace rr
