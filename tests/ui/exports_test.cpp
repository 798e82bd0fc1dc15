// The window's exports through the dialog layer: the file asked for, the
// message shown, the file written, and the same cents on the screen, in the
// CSV and in the PDF.
#include <sys/stat.h>

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app_fixture.h"
#include "base/names.h"
#include "base/numbers.h"
#include "model/booking_list.h"
#include "model/report_docs.h"
#include "model/snapshot.h"
#include "reports/csv/csv_export.h"
#include "reports/pdf/pdf_report.h"
#include "support/pdf_text.h"
#include "support/store_files.h"
#include "ui/tabs/bookings_tab.h"
#include "ui/tabs/contracts_tab.h"
#include "ui/tabs/dashboard_tab.h"
#include "ui/tabs/pm_tab.h"
#include "ui/tabs/report_tab.h"
#include "ui/widgets/period_bar.h"

namespace rr {
namespace {

namespace fs = std::filesystem;

QString qs(const fs::path& p) { return QString::fromStdString(p.string()); }
QString qs(const std::string& s) { return QString::fromStdString(s); }

class ExportsTest : public test::AppFixture {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        const auto casa = insert_property("Casa Blu");
        store->run("INSERT INTO property_settings (property_id, city_tax_pppn) VALUES (?, 2.5)",
                   {casa});
        store->run(
            "INSERT INTO bookings (property_id, platform, guest, checkin, checkout, gross,"
            " adults_taxable, guests) VALUES (?, 'Airbnb', 'Neri & <Figli>', '2024-03-01',"
            " '2024-03-04', 512.34, 2, 2)",
            {casa});
        store->run(
            "INSERT INTO expenses (property_id, date, category, description, amount, charged_to)"
            " VALUES (?, '2024-03-05', 'Varie', 'Lampadine', 20.1, 'pm')",
            {casa});
        app->refresh();
        pm = app->tab<PmTab>();
        rep = app->tab<ReportTab>();
        dash = app->tab<DashboardTab>();
        ASSERT_TRUE(pm && rep && dash);
        for (PeriodBar* bar : {pm->bar, rep->bar}) {
            bar->year->setText(QStringLiteral("2024"));
            bar->refresh_button->click();
        }
        dialogs::clear_shown();
    }

    // The dialogs shown since the last call, as "kind|title|text".
    std::vector<std::string> shown() {
        std::vector<std::string> out;
        for (const auto& d : dialogs::shown())
            out.push_back((d.kind + "|" + d.title + "|" + d.text).toStdString());
        dialogs::clear_shown();
        return out;
    }

    PmTab* pm = nullptr;
    ReportTab* rep = nullptr;
    DashboardTab* dash = nullptr;
};

TEST_F(ExportsTest, PdfButtonsAskForTheFileAndReport) {
    struct Case {
        QPushButton* button;
        std::string name, title;
    };
    auto* book = app->tab<BookingsTab>();
    book->filter_year->setText(QStringLiteral("2024"));
    const std::vector<Case> cases = {
        {pm->pdf_button, "property_manager.pdf", "Rendiconto Property Manager"},
        {rep->pdf_button, "report_generale.pdf", "Report economico"},
        {rep->city_tax_pdf_button, "tassa_soggiorno.pdf", "Rendiconto tassa di soggiorno"},
        {dash->pdf_button, "dashboard_generale.pdf", "Dashboard gestionale"},
        {book->pdf_button, "prenotazioni.pdf", "Elenco prenotazioni"},
    };
    for (const auto& c : cases) {
        const fs::path file = dir / c.name;
        dialogs::queue_file(qs(file));
        c.button->click();
        ASSERT_EQ(dialogs::shown().size(), 2u) << c.name;
        const auto& save = dialogs::shown()[0];
        EXPECT_EQ(save.kind, "save");
        EXPECT_EQ(save.title, "Esportazione PDF");
        EXPECT_EQ(save.text, qs(c.name));
        EXPECT_EQ(save.filter, "Documento PDF (*.pdf)");
        EXPECT_EQ(shown()[1],
                  "information|Esportazione PDF|PDF creato correttamente:\n" + file.string());
        EXPECT_NE(test::pdf_text(file).find(c.title), std::string::npos) << c.name;
    }
    // The booking list's guest, literally.
    const std::string list = test::pdf_text(dir / "prenotazioni.pdf");
    EXPECT_NE(list.find("Tutti gli appartamenti \u2014 mese Tutti, anno 2024"), std::string::npos);
    EXPECT_NE(list.find("Neri & <Figli>"), std::string::npos) << list;
    // Cancelled: nothing but the dialog.
    pm->pdf_button->click();
    EXPECT_EQ(shown(), (std::vector<std::string>{"save|Esportazione PDF|property_manager.pdf"}));
}

TEST_F(ExportsTest, OwnerStatementAsksForTheApartmentFirstWhenEveryOneIsChosen) {
    const fs::path file = dir / "owner.pdf";
    // Cancelled at the question: no file name asked, nothing written.
    dialogs::queue_file(qs(file));
    pm->owner_button->click();
    ASSERT_EQ(dialogs::shown().size(), 1u);
    EXPECT_EQ(dialogs::shown()[0].kind, "choice");
    EXPECT_EQ(dialogs::shown()[0].title, "Rendiconto proprietario");
    EXPECT_EQ(dialogs::shown()[0].text, QString::fromUtf8(OWNER_WHICH_APARTMENT));
    EXPECT_EQ(dialogs::shown()[0].options, QStringList{"Casa Blu"});
    EXPECT_FALSE(fs::exists(file));
    // Answered: that apartment's statement.
    dialogs::reset_test_state();
    dialogs::queue_choice(0);
    dialogs::queue_file(qs(file));
    pm->owner_button->click();
    ASSERT_EQ(dialogs::shown().size(), 3u);
    EXPECT_EQ(dialogs::shown()[1].kind, "save");
    EXPECT_EQ(shown().back(),
              "information|Esportazione PDF|PDF creato correttamente:\n" + file.string());
    EXPECT_NE(test::pdf_text(file).find("Casa Blu"), std::string::npos);
    fs::remove(file);
    dialogs::clear_shown();

    // From the contracts tab's choice, the period of the manager's bar.
    auto* contracts = app->tab<ContractsTab>();
    contracts->contract_combo->setCurrentText(QStringLiteral("Casa Blu"));
    pm->bar->month->setCurrentText(QStringLiteral("3"));
    dialogs::clear_shown();
    dialogs::queue_file(qs(file));
    contracts->pdf_button->click();
    ASSERT_EQ(shown().back(),
              "information|Esportazione PDF|PDF creato correttamente:\n" + file.string());
    const std::string text = test::pdf_text(file);
    for (const char* part : {"Casa Blu \u2014 periodo: mese 3, anno 2024", "- / -",
                             "Giorno pagamento 10", "Dettaglio spese", "Lampadine"})
        EXPECT_NE(text.find(part), std::string::npos) << part;
}

// Each "Rendiconto proprietario PDF" prints the apartment chosen in its own
// tab: pressed in "Contratti proprietari" it once printed the Property
// Manager bar's apartment, another apartment's statement.
TEST_F(ExportsTest, OwnerStatementTakesTheApartmentOfTheTabThatAsks) {
    insert_property("Casa Verde");
    app->refresh();
    auto* contracts = app->tab<ContractsTab>();
    pm->bar->prop->setCurrentText(QStringLiteral("Casa Blu"));
    pm->bar->month->setCurrentText(QStringLiteral("3"));
    contracts->contract_combo->setCurrentText(QStringLiteral("Casa Verde"));
    struct Case {
        QPushButton* button;
        std::string printed, other;
    };
    for (const Case& c : {Case{contracts->pdf_button, "Casa Verde", "Casa Blu"},
                          Case{pm->owner_button, "Casa Blu", "Casa Verde"}}) {
        const fs::path file = dir / ("owner_" + c.printed + ".pdf");
        dialogs::queue_file(qs(file));
        c.button->click();
        ASSERT_EQ(shown().back(),
                  "information|Esportazione PDF|PDF creato correttamente:\n" + file.string());
        const std::string text = test::pdf_text(file);
        // The period is the manager bar's either way.
        EXPECT_NE(text.find(c.printed + " \u2014 periodo: mese 3, anno 2024"), std::string::npos)
            << text;
        EXPECT_EQ(text.find(c.other), std::string::npos) << c.printed;
    }
    // Nothing chosen in the contracts tab: the manager bar's apartment.
    contracts->contract_combo->setCurrentIndex(-1);
    const fs::path file = dir / "owner_fallback.pdf";
    dialogs::queue_file(qs(file));
    contracts->pdf_button->click();
    ASSERT_EQ(shown().back(),
              "information|Esportazione PDF|PDF creato correttamente:\n" + file.string());
    EXPECT_NE(test::pdf_text(file).find("Casa Blu \u2014 periodo"), std::string::npos);
}

// The manager's table and the bookings end with a "Totale" line in the PDF;
// the CSV of the same table has none, so that its rows add up.
TEST_F(ExportsTest, PdfTablesEndWithTheirTotalsLineAndTheCsvHasNone) {
    const auto verde = insert_property("Casa Verde");
    store->run(
        "INSERT INTO bookings (property_id, platform, guest, checkin, checkout, gross)"
        " VALUES (?, 'Booking.com', 'Bianchi', '2024-04-01', '2024-04-03', 1000000.1)",
        {verde});
    app->refresh();
    pm->bar->refresh_button->click();
    auto* book = app->tab<BookingsTab>();
    book->filter_year->setText(QStringLiteral("2024"));
    const std::vector<std::string> total = pm->total();
    ASSERT_EQ(total.size(), 12u);
    EXPECT_EQ(total[0], "Totale degli appartamenti elencati");
    EXPECT_EQ(total[3], "1000512,44 \u20ac");  // 512,34 + 1000000,10

    dialogs::queue_file(qs(dir / "pm.pdf"));
    pm->pdf_button->click();
    dialogs::queue_file(qs(dir / "pm.csv"));
    pm->csv_button->click();
    dialogs::queue_file(qs(dir / "pren.pdf"));
    book->pdf_button->click();
    // The label wraps in its column; the amounts follow it on one line.
    std::string line = total[3];
    for (std::size_t c = 4; c < 10; ++c) line += " " + total[c];
    const std::string pm_text = test::pdf_text(dir / "pm.pdf");
    EXPECT_NE(pm_text.find(line), std::string::npos) << pm_text;
    const std::size_t label = pm_text.find("Totale degli");
    ASSERT_NE(label, std::string::npos) << pm_text;
    EXPECT_LT(label, pm_text.find(line));
    // Under the last apartment.
    EXPECT_GT(label, pm_text.find("Casa Verde"));
    EXPECT_EQ(test::read_bytes(dir / "pm.csv").find("Totale"), std::string::npos);

    const auto snap = Snapshot::load(*store);
    const BookingListTotal sum =
        booking_list_total(filtered_bookings(snap, PeriodFilter{ALL, ALL_MONTHS, "2024"}));
    EXPECT_EQ(sum.count, 2u);
    const std::string books = test::pdf_text(dir / "pren.pdf");
    const std::string totals_line = "Totale " + euro(sum.gross) + " " + euro(sum.city_tax) + " " +
                                    euro(sum.pm) + " " + euro(sum.net);
    EXPECT_NE(books.find(totals_line), std::string::npos) << books;
    EXPECT_GT(books.find(totals_line), books.find("Bianchi"));
    EXPECT_NE(books.find("1000512,44 \u20ac"), std::string::npos);
}

// The box after an export offers "Apri" beside "OK"; "Apri" hands the file
// to the desktop's viewer; the next save dialog opens where the last export
// went, and every page counts the pages.
TEST_F(ExportsTest, SuccessOffersApriAndTheNextDialogOpensInTheLastFolder) {
    std::vector<QString> opened;
    dialogs::set_file_opener([&](const QString& f) { opened.push_back(f); });
    const fs::path sub = dir / "esportazioni";
    fs::create_directories(sub);
    const fs::path pdf = sub / "pm.pdf";
    dialogs::queue_file(qs(pdf));
    pm->pdf_button->click();
    ASSERT_EQ(dialogs::shown().size(), 2u);
    EXPECT_EQ(dialogs::shown()[1].options, (QStringList{"Apri", "OK"}));
    EXPECT_TRUE(opened.empty());  // "OK"
    EXPECT_EQ(dialogs::last_export_folder(), qs(sub));
    EXPECT_NE(test::pdf_text(pdf).find("Pagina 1 di 1"), std::string::npos);
    dialogs::clear_shown();

    // Each kind of export opens in that folder, and "Apri" opens the file.
    const fs::path csv = sub / "r.csv", tax = sub / "t.csv";
    dialogs::queue_file(qs(csv));
    dialogs::queue_open();
    rep->csv_button->click();
    dialogs::queue_file(qs(tax));
    dialogs::queue_open();
    rep->city_tax_csv_button->click();
    dialogs::queue_file(QString());
    dash->pdf_button->click();
    const auto& d = dialogs::shown();
    ASSERT_EQ(d.size(), 5u);
    for (std::size_t i : {0u, 2u, 4u}) {
        EXPECT_EQ(d[i].kind, "save");
        EXPECT_EQ(d[i].folder, qs(sub)) << i;
    }
    EXPECT_EQ(d[4].text, "dashboard_generale.pdf");
    EXPECT_EQ(opened, (std::vector<QString>{qs(csv), qs(tax)}));
    // Where the desktop's dialog starts.
    EXPECT_EQ(dialogs::save_dialog_start(QStringLiteral("spese.pdf")), qs(sub / "spese.pdf"));
    EXPECT_EQ(dialogs::save_dialog_start(QString()), qs(sub));
    EXPECT_EQ(dialogs::save_dialog_start(qs(dir / "altro.pdf")), qs(dir / "altro.pdf"));
    dialogs::set_file_opener(nullptr);
}

TEST_F(ExportsTest, TheFirstDialogStartsInDocumentsThenInTheFolderLastChosen) {
    // Before any file of this run: the user's documents (or home), never
    // the folder the program was started from.
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString first = QFileInfo(docs).isDir() ? docs : QDir::homePath();
    EXPECT_EQ(dialogs::save_dialog_start(QStringLiteral("spese.pdf")),
              QDir(first).filePath(QStringLiteral("spese.pdf")));
    // A file opened elsewhere: the next save starts there.
    const fs::path sub = dir / "importati";
    fs::create_directories(sub);
    dialogs::queue_file(qs(sub / "prenotazioni.csv"));
    EXPECT_EQ(dialogs::open_file(nullptr, QStringLiteral("Importa"), QStringLiteral("CSV (*.csv)")),
              qs(sub / "prenotazioni.csv"));
    EXPECT_EQ(dialogs::last_export_folder(), qs(sub));
    dialogs::queue_file(QString());
    pm->pdf_button->click();
    EXPECT_EQ(dialogs::shown().back().folder, qs(sub));
    EXPECT_EQ(dialogs::save_dialog_start(QString()), qs(sub));
}

TEST_F(ExportsTest, UnwritableFileShowsTheErrorAndLeavesNothing) {
    const fs::path file = dir / "manca" / "r.pdf";
    dialogs::queue_file(qs(file));
    rep->pdf_button->click();
    auto s = shown();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(
        s[1].rfind(
            "error|Esportazione PDF|Impossibile scrivere il file:\n" + file.string() + "\n\n", 0),
        0u)
        << s[1];
    EXPECT_FALSE(fs::exists(dir / "manca"));

    const fs::path csv = dir / "manca" / "r.csv";
    dialogs::queue_file(qs(csv));
    rep->csv_button->click();
    s = shown();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[1].rfind("error|Export|Impossibile scrivere il file:\n" + csv.string(), 0), 0u);
    dialogs::queue_file(qs(csv));
    rep->city_tax_csv_button->click();
    s = shown();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[1].rfind("error|Tassa soggiorno|Impossibile scrivere il file:\n", 0), 0u);
    EXPECT_FALSE(fs::exists(dir / "manca"));
}

// A name typed without ".pdf" or ".csv" once replaced the file of that name
// without a question: the extension is added first, and the question is
// about the file that will be written.
TEST_F(ExportsTest, TypedNameWithoutExtensionAsksBeforeReplacingTheFile) {
    struct Case {
        QPushButton* button;
        std::string typed, written, title;
    };
    const std::vector<Case> cases = {
        {pm->pdf_button, "rendiconto", "rendiconto.pdf", "Esportazione PDF"},
        {rep->csv_button, "riepilogo", "riepilogo.csv", "Export"},
        {rep->city_tax_csv_button, "tassa", "tassa.csv", "Tassa soggiorno"},
        {pm->pdf_button, "Rossi S.r.l", "Rossi S.r.l.pdf", "Esportazione PDF"},
    };
    for (const Case& c : cases) {
        const fs::path file = dir / c.written;
        std::ofstream(file) << "il mese scorso";
        const std::string question =
            "question|" + c.title + "|Il file " + c.written + " esiste già.\nVuoi sostituirlo?";
        // "No": the dialog asks again; cancelled there, nothing is written.
        dialogs::queue_file(qs(dir / c.typed));
        c.button->click();
        auto s = shown();
        ASSERT_EQ(s.size(), 3u) << c.typed;
        EXPECT_EQ(s[1], question);
        EXPECT_EQ(s[2], "save|" + c.title + "|" + file.string());
        EXPECT_EQ(test::read_bytes(file), "il mese scorso");
        // "Sì": written over.
        dialogs::queue_file(qs(dir / c.typed));
        dialogs::queue_answer(true);
        c.button->click();
        s = shown();
        ASSERT_EQ(s.size(), 3u) << c.typed;
        EXPECT_EQ(s[1], question);
        EXPECT_EQ(s[2].rfind("information|" + c.title + "|", 0), 0u) << s[2];
        EXPECT_NE(test::read_bytes(file), "il mese scorso");
        EXPECT_FALSE(fs::exists(dir / c.typed));
    }
    // A new name is no question.
    dialogs::queue_file(qs(dir / "nuovo"));
    rep->csv_button->click();
    EXPECT_EQ(shown().size(), 2u);
    EXPECT_TRUE(fs::exists(dir / "nuovo.csv"));
}

// Owner statements carry IBANs and fiscal codes: every export is the
// owner's only, whatever the umask.
TEST_F(ExportsTest, ExportsAreTheOwnersOnlyWhateverTheUmask) {
    // What an export killed at its rename left: the next export goes.
    const fs::path leftover = dir / ".r.pdf.rr-part-999999999-0";
    std::ofstream(leftover) << std::string(100000, 'x');
    const mode_t old = ::umask(0);
    dialogs::queue_file(qs(dir / "r.pdf"));
    rep->pdf_button->click();
    dialogs::queue_file(qs(dir / "r.csv"));
    rep->csv_button->click();
    dialogs::queue_file(qs(dir / "t.csv"));
    rep->city_tax_csv_button->click();
    ::umask(old);
    for (const char* name : {"r.pdf", "r.csv", "t.csv"}) {
        struct stat st {};
        ASSERT_EQ(::stat((dir / name).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
    }
    EXPECT_FALSE(fs::exists(leftover));
}

// Every amount the tab shows is in the CSV and in the PDF, as the same text.
TEST_F(ExportsTest, TabCsvAndPdfShowTheSameCents) {
    struct Case {
        QPushButton* csv;
        QPushButton* pdf;
        std::function<TextRows()> rows;
    };
    const std::vector<Case> cases = {
        {rep->csv_button, rep->pdf_button, [&] { return rep->rows(); }},
        {pm->csv_button, pm->pdf_button, [&] { return pm->rows(); }},
        {dash->csv_button, dash->pdf_button, [&] { return dash->summary_rows(); }},
    };
    for (const auto& c : cases) {
        const fs::path csv = dir / "t.csv", pdf = dir / "t.pdf";
        // A fresh name each time: an existing file would be a question.
        fs::remove(csv);
        fs::remove(pdf);
        dialogs::queue_file(qs(csv));
        c.csv->click();
        EXPECT_EQ(shown().back(), "information|Export|Report salvato");
        dialogs::queue_file(qs(pdf));
        c.pdf->click();
        const std::string bytes = test::read_bytes(csv);
        const std::string text = test::pdf_text(pdf);
        const TextRows rows = c.rows();
        ASSERT_FALSE(rows.empty());
        for (const auto& row : rows) {
            std::string line;
            for (const auto& cell : row) line += (line.empty() ? "" : ";") + csv_field(cell);
            EXPECT_NE(bytes.find("\r\n" + line + "\r\n"), std::string::npos) << line;
            for (const auto& cell : row)
                if (cell.find("\u20ac") != std::string::npos) {
                    EXPECT_NE(text.find(cell), std::string::npos) << cell;
                }
        }
    }
    EXPECT_NE(rep->rows()[0][1], "0,00 \u20ac");  // the booking counts
}

TEST_F(ExportsTest, CityTaxCsvProposesTheYearAndShowsTheTotal) {
    const fs::path file = dir / "tassa.csv";
    dialogs::queue_file(qs(file));
    rep->city_tax_csv_button->click();
    const auto& d = dialogs::shown();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].text, "tassa_soggiorno_2024.csv");
    EXPECT_EQ(d[0].filter, "CSV (*.csv)");
    EXPECT_EQ(shown()[1],
              "information|Tassa soggiorno|Report salvato.\nTotale tassa soggiorno: "
              "15,00 \u20ac");
    EXPECT_EQ(test::read_bytes(file),
              city_tax_csv(Snapshot::load(*store), PeriodFilter{ALL, ALL_MONTHS, "2024"}).text);

    // A name typed without extension gets ".csv".
    dialogs::queue_file(qs(dir / "senza"));
    rep->city_tax_csv_button->click();
    EXPECT_TRUE(fs::exists(dir / "senza.csv"));
}

// A year typed but not applied: the subtitle and the cards follow the field,
// the table keeps the rows still shown.
TEST_F(ExportsTest, ReportPdfUsesTheRowsAsShown) {
    const std::string shown_gross = rep->rows()[0][1];
    rep->bar->year->setText(QStringLiteral("1999"));
    const fs::path file = dir / "r.pdf";
    dialogs::queue_file(qs(file));
    rep->pdf_button->click();
    const std::string text = test::pdf_text(file);
    EXPECT_NE(text.find("mese Tutti, anno 1999"), std::string::npos);
    EXPECT_NE(text.find("Incasso lordo " + shown_gross), std::string::npos) << text;
    EXPECT_NE(text.find("0,00 \u20ac"), std::string::npos);  // the cards of 1999
}

// A cell taller than a page goes on over the next pages; a word wider than
// its column breaks inside it; the fonts used are in the file.
TEST(PdfLayout, OversizedCellsAndEmbeddedFonts) {
    test::TempDir tmp;
    ReportDoc doc;
    doc.kind = "expenses";
    doc.orientation = PageOrientation::landscape;
    std::string tall;
    for (int i = 0; i < 4000; ++i) tall += "parola" + std::to_string(i) + " ";
    doc.blocks.push_back(DocParagraph{ParagraphStyle::title, "Prova"});
    doc.blocks.push_back(
        DocTable{{"A", "B"}, {20, 60}, {{std::string(300, 'x'), tall}, {"fine", "ultima riga"}}});
    const fs::path file = tmp / "alta.pdf";
    const int pages = write_pdf(doc, qs(file));
    EXPECT_GT(pages, 2);
    EXPECT_EQ(test::pdf_pages(file), pages);
    const std::string text = test::pdf_text(file);
    EXPECT_NE(text.find("parola3999"), std::string::npos);
    EXPECT_NE(text.find("ultima riga"), std::string::npos);
    const std::string fonts = test::command_output("pdffonts " + test::shell_quoted(file.string()));
    EXPECT_NE(fonts.find("TrueType"), std::string::npos) << fonts;
    // Under the heading "emb" every font says "yes".
    const auto emb = fonts.find("emb");
    ASSERT_NE(emb, std::string::npos);
    const auto line_start = fonts.rfind('\n', emb);
    const auto column = emb - (line_start == std::string::npos ? 0 : line_start + 1);
    std::size_t start = fonts.find('\n', fonts.find('\n', emb) + 1) + 1;  // past the rule
    int checked = 0;
    for (std::size_t end; start < fonts.size(); start = end + 1, ++checked) {
        end = fonts.find('\n', start);
        if (end == std::string::npos) end = fonts.size();
        EXPECT_EQ(fonts.substr(start + column, 3), "yes") << fonts;
    }
    EXPECT_GE(checked, 1);
}

}  // namespace
}  // namespace rr
