#include "reports/csv/csv_export.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/numbers.h"
#include "model/booking_list.h"
#include "model/model_fixture.h"
#include "model/report_docs.h"
#include "model/report_rows.h"
#include "model/snapshot.h"
#include "support/store_files.h"
#include "support/temp_dir.h"

namespace rr {
namespace {

namespace fs = std::filesystem;

const std::string HEADER =
    "\xEF\xBB\xBF"
    "Appartamento;Ospite;Check-in;Check-out;Notti soggiorno;Notti tassabili;Adulti soggetti;"
    "Minori soggetti;Minori esenti;Altri esenti;Totale ospiti;Ospiti soggetti;"
    "Tariffa persona/notte;Tassa calcolata;Et\u00e0 esenzione configurata;"
    "Massimo notti configurato\r\n";

class CityTaxCsvTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto casa = db.property(
            "Casa;Mare", {{"city_tax_pppn", 2.5}, {"tax_exempt_age", 14.9}, {"tax_max_nights", 7}});
        db.booking(casa, {{"guest", "Anna \"Ciccia\""},
                          {"checkin", "2024-05-01"},
                          {"checkout", "2024-05-04"},
                          {"gross", 300},
                          {"adults_taxable", 2},
                          {"minors_taxable", 1},
                          {"minors_exempt", 1},
                          {"guests", 4}});
        db.booking(casa, {{"guest", "=HYPERLINK(\"x\")"},
                          {"checkin", "2024-05-10"},
                          {"checkout", "2024-05-12"},
                          {"gross", 200},
                          {"adults_taxable", 1},
                          {"guests", 1}});
        snap = std::make_unique<Snapshot>(Snapshot::load(db.store()));
    }
    test::ModelDb db;
    std::unique_ptr<Snapshot> snap;
};

TEST_F(CityTaxCsvTest, ExactBytesWithQuotingGuardAndTotalLine) {
    const CityTaxCsv csv = city_tax_csv(*snap, PeriodFilter{ALL, "5", "2024"});
    EXPECT_EQ(csv.text, HEADER +
                            "\"Casa;Mare\";\"Anna \"\"Ciccia\"\"\";2024-05-01;2024-05-04;3;3;2;1;"
                            "1;0;4;3;2.50;22.50;14;7\r\n"
                            "\"Casa;Mare\";\"'=HYPERLINK(\"\"x\"\")\";2024-05-10;2024-05-12;2;2;1;"
                            "0;0;0;1;1;2.50;5.00;14;7\r\n"
                            "\r\n"
                            "TOTALE TASSA SOGGIORNO;;;;;;;;;;;;;27.50;;\r\n");
    EXPECT_DOUBLE_EQ(csv.total, 27.5);
    EXPECT_EQ(city_tax_done_text(csv.total),
              "Report salvato.\nTotale tassa soggiorno: 27,50 \u20ac");
}

TEST_F(CityTaxCsvTest, EmptyPeriodHasHeaderEmptyLineAndZeroTotal) {
    const CityTaxCsv csv = city_tax_csv(*snap, PeriodFilter{ALL, "6", "2024"});
    EXPECT_EQ(csv.text, HEADER + "\r\nTOTALE TASSA SOGGIORNO;;;;;;;;;;;;;0.00;;\r\n");
    EXPECT_EQ(city_tax_done_text(csv.total),
              "Report salvato.\nTotale tassa soggiorno: 0,00 \u20ac");
    EXPECT_EQ(city_tax_file_name(""), "tassa_soggiorno_.csv");
    EXPECT_EQ(city_tax_file_name("2024"), "tassa_soggiorno_2024.csv");
}

TEST(CsvFormat, FormulaGuardOnlyOnTextsFromOutside) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"=1+2", "'=1+2"}, {"+39 333", "'+39 333"}, {"-x", "'-x"},    {"@SUM(A1)", "'@SUM(A1)"},
        {"\tx", "'\tx"},   {"\rx", "'\rx"},         {"Casa", "Casa"}, {"", ""},
        {"a=b", "a=b"},    {"'=x", "'=x"},
    };
    for (const auto& c : cases) EXPECT_EQ(formula_guarded(c.in), c.out) << c.in;

    // A negative amount is written as shown; the apartment is guarded.
    const std::string pm = summary_csv(
        "pm", {{"-Casa", "Percentuale", "Lordo", "-12,50 \u20ac", "0,00 \u20ac", "0,00 \u20ac",
                "0,00 \u20ac", "0,00 \u20ac", "-1,00 \u20ac", "-13,50 \u20ac"}});
    EXPECT_NE(pm.find("\r\n'-Casa;Percentuale;Lordo;-12,50 \u20ac;"), std::string::npos) << pm;
    EXPECT_NE(pm.find(";-13,50 \u20ac\r\n"), std::string::npos);
    const std::string rep = summary_csv("report", {{"Spese a carico PM", "-30,00 \u20ac"}});
    EXPECT_EQ(rep, "\xEF\xBB\xBFVoce;Valore\r\nSpese a carico PM;-30,00 \u20ac\r\n");
}

TEST(CsvFormat, QuotesOnlyWhenNeeded) {
    EXPECT_EQ(csv_field("Casa Blu"), "Casa Blu");
    EXPECT_EQ(csv_field("a;b"), "\"a;b\"");
    EXPECT_EQ(csv_field("di \"Neri\""), "\"di \"\"Neri\"\"\"");
    EXPECT_EQ(csv_field("riga\nseconda"), "\"riga\nseconda\"");
    EXPECT_EQ(csv_field("l'ancora, 2"), "l'ancora, 2");
    EXPECT_EQ(csv_amount(2.5), "2.50");
    EXPECT_EQ(csv_amount(0.125), "0.12");
    EXPECT_EQ(csv_amount(-0.001), "0.00");
    EXPECT_EQ(summary_csv_header("dashboard"), summary_csv_header("report"));
}

std::size_t files_in(const fs::path& dir) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
    return n;
}

TEST(CsvWrite, ReplacesTheFileWhole) {
    test::TempDir dir;
    const fs::path p = dir / "out.csv";
    write_file_atomically(p, "vecchio contenuto lungo");
    write_file_atomically(p, "nuovo");
    EXPECT_EQ(test::read_bytes(p), "nuovo");
    EXPECT_EQ(files_in(dir.path()), 1u);
}

TEST(CsvWrite, UnwritableTargetLeavesNothing) {
    test::TempDir dir;
    // A folder that does not exist, and a name taken by a folder.
    const fs::path missing = dir / "manca" / "out.csv";
    EXPECT_THROW(write_file_atomically(missing, "x"), WriteError);
    EXPECT_FALSE(fs::exists(dir / "manca"));
    fs::create_directory(dir / "cartella.csv");
    try {
        write_file_atomically(dir / "cartella.csv", "x");
        ADD_FAILURE() << "no error";
    } catch (const WriteError& e) {
        EXPECT_FALSE(std::string(e.what()).empty());
    }
    EXPECT_TRUE(fs::is_directory(dir / "cartella.csv"));
    EXPECT_EQ(files_in(dir.path()), 1u);  // no temporary file left behind
    EXPECT_EQ(cannot_write_text("/x/a.csv", "Permission denied"),
              "Impossibile scrivere il file:\n/x/a.csv\n\nPermission denied");
}

// The documents carry the very rows of the tabs' tables, and their cards the
// same cents.
TEST_F(CityTaxCsvTest, DocumentsReuseTheTabRows) {
    const PeriodFilter f{"Casa;Mare", "5", "2024"};
    TextTable rows;
    for (const auto& r : report_rows(*snap, f)) rows.emplace_back(r.begin(), r.end());
    const ReportDoc rep = report_doc(*snap, f, rows);
    ASSERT_NE(rep.first_table(), nullptr);
    EXPECT_EQ(rep.first_table()->rows, rows);
    const auto& cards = std::get<DocCards>(rep.blocks[2]).items;
    EXPECT_EQ(cards[0].second, rows[0][1]);  // Lordo = Incasso lordo

    const ReportDoc tax = city_tax_doc(*snap, f);
    const auto& total = std::get<DocParagraph>(tax.blocks.back());
    EXPECT_EQ(total.text, "Totale tassa di soggiorno: 27,50 \u20ac");
    EXPECT_EQ(tax.first_table()->rows[0][7], "2,50 \u20ac");
    EXPECT_EQ(tax.first_table()->rows[0][8], "22,50 \u20ac");

    const ReportDoc empty = bookings_doc(*snap, PeriodFilter{ALL, "1", "1999"});
    EXPECT_TRUE(empty.first_table()->rows.empty());
    EXPECT_EQ(expense_rows_total({{"a", "b", "c", "d", "e", "12,50 \u20ac"},
                                  {"a", "b", "c", "d", "e", " -2,25 \u20ac "}}),
              10.25);
}

// The bookings' document ends with a bold totals line of the unrounded
// figures; an empty period keeps its table to the header.
TEST_F(CityTaxCsvTest, BookingsDocumentEndsWithItsTotalsLine) {
    const PeriodFilter f{ALL, "5", "2024"};
    const ReportDoc d = bookings_doc(*snap, f);
    const DocTable* t = d.first_table();
    ASSERT_NE(t, nullptr);
    const auto list = filtered_bookings(*snap, f);
    ASSERT_FALSE(list.empty());
    ASSERT_EQ(t->rows.size(), list.size() + 1);
    EXPECT_TRUE(t->bold_last);
    const BookingListTotal sum = booking_list_total(list);
    EXPECT_EQ(sum.count, list.size());
    EXPECT_EQ(t->rows.back(),
              (std::vector<std::string>{"Totale", "", "", "", "", euro(sum.gross),
                                        euro(sum.city_tax), euro(sum.pm), euro(sum.net)}));
    double gross = 0;
    for (const BookingRec* b : list) gross += b->figures.gross;
    EXPECT_EQ(sum.gross, gross);
    EXPECT_FALSE(bookings_doc(*snap, PeriodFilter{ALL, "1", "1999"}).first_table()->bold_last);
}

TEST(ReportDocs, KindsPagesAndFileNames) {
    EXPECT_EQ(pdf_file_name("bookings"), "prenotazioni.pdf");
    EXPECT_EQ(pdf_file_name("owner"), "rendiconto_proprietario.pdf");
    EXPECT_EQ(pdf_file_name("altro"), "report.pdf");
    EXPECT_EQ(pdf_orientation("city_tax"), PageOrientation::landscape);
    EXPECT_EQ(pdf_orientation("report"), PageOrientation::portrait);
    EXPECT_EQ(pdf_orientation("altro"), PageOrientation::portrait);
    EXPECT_EQ(period_subtitle({"Casa", "3", "2024"}), "Casa \u2014 mese 3, anno 2024");
}

TEST(ReportDocs, OwnerWithoutContract) {
    test::ModelDb db;
    db.property("Solo");
    const auto snap = Snapshot::load(db.store());
    EXPECT_FALSE(owner_apartment(snap, ALL, ""));
    EXPECT_FALSE(owner_apartment(snap, "Sparita", "Solo"));
    EXPECT_EQ(owner_apartment(snap, ALL, "Solo"), "Solo");
    EXPECT_EQ(owner_apartment(snap, "", "Solo"), "Solo");
    const ReportDoc d = owner_doc(snap, "Solo", "Tutti", "");
    const auto& contract = d.first_table()->rows;
    EXPECT_EQ(contract[0], (std::vector<std::string>{"Proprietario", "Non indicato"}));
    EXPECT_EQ(contract[3], (std::vector<std::string>{"Periodo contratto", "- / -"}));
    EXPECT_EQ(contract[7], (std::vector<std::string>{"Giorno pagamento", "10"}));
    // No expenses: no "Dettaglio spese".
    for (const auto& b : d.blocks)
        if (const auto* p = std::get_if<DocParagraph>(&b)) {
            EXPECT_NE(p->text, "Dettaglio spese");
        }
}

}  // namespace
}  // namespace rr
