#include "reports/csv/city_tax_returns_csv.h"

#include "reports/csv/csv_export.h"

namespace rr {

namespace {

std::string count(std::int64_t n) { return std::to_string(n); }

}  // namespace

std::string city_tax_return_csv(const CityTaxReturn& r) {
    const std::string year = std::to_string(r.year);
    TextTable rows;
    for (const PeriodReturn& p : r.periods)
        rows.push_back({r.property, year, std::to_string(p.period), iso_date(p.from),
                        iso_date(p.to), iso_date(p.due_on), count(p.paying_presences),
                        count(p.exempt_presences), count(p.portal_presences),
                        csv_amount(p.tax_due()), csv_amount(p.tax_manager),
                        csv_amount(p.tax_portal), csv_amount(p.paid), csv_amount(p.balance())});
    rows.push_back({});
    rows.push_back(
        {"Appartamento", "Anno", "Periodo", "Data versamento", "Importo", "Riferimento"});
    for (const PeriodReturn& p : r.periods)
        for (const CityTaxPayment& pay : p.payments)
            rows.push_back({r.property, year, std::to_string(p.period), pay.paid_on,
                            csv_amount(pay.amount), pay.reference});
    return csv_document(
        {"Appartamento", "Anno", "Periodo", "Dal", "Al", "Scadenza", "Presenze paganti",
         "Presenze esenti", "Presenze portale", "Imposta dovuta", "Riscossa gestore",
         "Riscossa portale", "Versato", "Saldo"},
        // The payments' references stand in the column of the due days.
        rows,
        {true, false, false, false, false, true, false, false, false, false, false, false, false,
         false});
}

std::string city_tax_declaration_csv(const std::vector<CityTaxDeclaration>& list) {
    TextTable rows;
    for (const CityTaxDeclaration& d : list)
        for (const DeclarationQuarter& q : d.quarters)
            rows.push_back({d.property, d.address, d.comune, d.cin, std::to_string(q.quarter),
                            csv_amount(q.tariff), count(q.paying_presences),
                            count(q.exempt_presences), count(q.reduced_presences),
                            csv_amount(q.tax)});
    rows.push_back({});
    rows.push_back({"Struttura", "Data versamento", "Importo", "Riferimento"});
    for (const CityTaxDeclaration& d : list)
        for (const CityTaxPayment& p : d.payments)
            rows.push_back({d.property, p.paid_on, csv_amount(p.amount), p.reference});
    rows.push_back({});
    rows.push_back({"Struttura", "Presenze riscosse dal portale", "Imposta riscossa dal portale"});
    for (const CityTaxDeclaration& d : list)
        rows.push_back({d.property, count(d.portal_presences), csv_amount(d.portal_tax)});
    rows.push_back({});
    rows.push_back({"Struttura", "Da verificare"});
    for (const CityTaxDeclaration& d : list)
        for (const std::string& c : d.to_check) rows.push_back({d.property, c});
    // Names, addresses and references come from outside; the figures never.
    return csv_document(
        {"Struttura", "Indirizzo", "Comune", "CIN", "Trimestre", "Tariffa per notte",
         "Presenze paganti", "Presenze esenti", "Presenze ridotte", "Imposta dovuta"},
        rows, {true, true, true, true, false, false, false, false, false, false});
}

}  // namespace rr
