#include "reports/csv/certification_csv.h"

#include <gtest/gtest.h>

namespace rr {
namespace {

TEST(CertificationCsv, OneLinePerOwnerWithTheProgramsRules) {
    auto owner = [](std::string name, std::string code, std::vector<std::string> apartments,
                    double rents, double withheld, double portal_rents, double portal_withheld) {
        WithholdingOwner o;
        o.owner = std::move(name);
        o.fiscal_code = std::move(code);
        o.apartments = std::move(apartments);
        o.rents = rents;
        o.withheld = withheld;
        o.portal_rents = portal_rents;
        o.portal_withheld = portal_withheld;
        o.cedolare = 999;  // the owner's estimate is no certified figure
        return o;
    };
    Withholding w;
    w.owners.push_back(owner("=HYPERLINK(\"x\")", "", {"Casa; Blu"}, 1234.5, 259.245, 500, 105));
    w.owners.push_back(
        owner("Mario Rossi", "RSSMRA80A01H501U", {"Attico", "Loft"}, 0.004, -0.001, 0, 0));
    const std::string csv = certification_csv(w);
    EXPECT_EQ(csv,
              "\xEF\xBB\xBF"
              "Proprietario;Codice fiscale;Immobili;Canoni;Ritenute;Canoni incassati dal portale;"
              "Ritenuta operata dal portale\r\n"
              "\"'=HYPERLINK(\"\"x\"\")\";;\"Casa; Blu\";1234,50;259,25;500,00;105,00\r\n"
              "Mario Rossi;RSSMRA80A01H501U;Attico, Loft;0,00;0,00;0,00;0,00\r\n");
    EXPECT_EQ(certification_file_name(2026), "certificazione_cedolare_2026.csv");
    EXPECT_EQ(certification_button_text(2026), "Esporta dati certificazione 2026");
}

}  // namespace
}  // namespace rr
