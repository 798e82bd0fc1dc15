#include "reports/csv/certification_csv.h"

#include <gtest/gtest.h>

namespace rr {
namespace {

TEST(CertificationCsv, OneLinePerOwnerWithTheProgramsRules) {
    Withholding w;
    w.owners.push_back({"=HYPERLINK(\"x\")", "", {"Casa; Blu"}, 1234.5, 259.245});
    w.owners.push_back({"Mario Rossi", "RSSMRA80A01H501U", {"Attico", "Loft"}, 0.004, -0.001});
    const std::string csv = certification_csv(w);
    EXPECT_EQ(csv,
              "\xEF\xBB\xBF"
              "Proprietario;Codice fiscale;Immobili;Canoni;Ritenute\r\n"
              "\"'=HYPERLINK(\"\"x\"\")\";;\"Casa; Blu\";1234,50;259,25\r\n"
              "Mario Rossi;RSSMRA80A01H501U;Attico, Loft;0,00;0,00\r\n");
    EXPECT_EQ(certification_file_name(2026), "certificazione_cedolare_2026.csv");
    EXPECT_EQ(certification_button_text(2026), "Esporta dati certificazione 2026");
}

}  // namespace
}  // namespace rr
