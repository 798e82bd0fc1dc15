// "Importa CSV" of the "Altri Channel Manager" page: the preview before
// anything is written, driven headless through the dialog layer.
#include "ui/pages/csv_import_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <QPushButton>
#include <QTableView>
#include <filesystem>
#include <fstream>

#include "fit_checks.h"
#include "model/calc.h"
#include "tab_fixture.h"
#include "ui/frame/dialogs.h"
#include "ui/models/text_table_model.h"
#include "ui/pages/channel_manager_tab.h"

namespace rr {
namespace {

namespace fs = std::filesystem;

QString q(const std::string& s) { return QString::fromStdString(s); }

class CsvDialogTest : public test::TabFixture {
  protected:
    test::TempDir keys;
    CredentialVault vault{keys / "credentials.key"};
    std::unique_ptr<ChannelManagerTab> tab_;

    ChannelManagerTab* tab() {
        if (!tab_) tab_ = std::make_unique<ChannelManagerTab>(ctx, nullptr, vault);
        return tab_.get();
    }
    fs::path write(const std::string& name, const std::string& bytes) {
        fs::path p = dir / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    // Picks the file in the open dialog and gives the preview to step.
    void import(const fs::path& file, std::function<void(CsvImportDialog&)> step) {
        dialogs::queue_file(q(file.string()));
        dialogs::queue_modal([step](QDialog& d) { step(dynamic_cast<CsvImportDialog&>(d)); });
        tab()->csv_button->click();
    }
    static QString cell(const CsvImportDialog& d, int row, int col) {
        return d.model->index(row, col).data().toString();
    }
    std::int64_t stored() { return store.one("SELECT count(*) FROM bookings")->at(0).as_int(); }
};

// Shaped as Airbnb's reservations export, with no apartment of ours named.
const char* const AIRBNB =
    "Confirmation code,Status,Guest name,Start date,End date,Listing,Earnings\n"
    "HMABCD1234,Confirmed,Giulia Bianchi,9/2/2026,9/5/2026,Bilocale Trastevere,"
    "\"\xE2\x82\xAC"
    "1,250.00\"\n"
    "HMEFGH5678,Canceled by guest,John Smith,9/14/2026,9/18/2026,Bilocale Trastevere,"
    "\xE2\x82\xAC"
    "0.00\n"
    "HMIJKL9012,Past guest,Anna Rossi,10/12/2026,10/15/2026,Bilocale Trastevere,"
    "\xE2\x82\xAC"
    "480.50\n";

TEST_F(CsvDialogTest, PreviewShowsTheGuessesAndImportsWithTheChoices) {
    insert_property("Casa Blu");
    insert_property("Casa Verde");
    fs::path f = write("airbnb.csv", AIRBNB);
    import(f, [&](CsvImportDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Importa CSV");
    EXPECT_EQ(d.file_label->text(), "File: airbnb.csv · righe nel file: 3");
    EXPECT_EQ(d.encoding_cb->currentText(), "UTF-8");
    EXPECT_EQ(d.column_cbs[0]->currentText(), "Listing");
    EXPECT_EQ(d.column_cbs[1]->currentText(), "Confirmation code");
    EXPECT_EQ(d.column_cbs[2]->currentText(), "Start date");
    EXPECT_EQ(d.column_cbs[5]->currentText(), "(nessuna)");
    EXPECT_EQ(d.column_cbs[6]->currentText(), "Earnings");
    EXPECT_EQ(d.column_cbs[7]->currentText(), "Status");
    EXPECT_EQ(d.date_order_cb->currentText(), "mese/giorno/anno");
    EXPECT_EQ(d.number_form_cb->currentText(), "1,234.50 (inglese)");
    EXPECT_FALSE(d.property_cb->isEnabled());
    // Every row of the file, each with what the import will do with it.
    ASSERT_EQ(d.model->rowCount(), 3);
    EXPECT_EQ(cell(d, 0, 8), "saltata: senza immobile");
    EXPECT_EQ(cell(d, 0, 7), "1");
    EXPECT_EQ(d.summary->text(),
              "Righe da importare: 0\nRighe saltate: 3 (senza immobile: 3)\nnumero ospiti non "
              "presente nel file: 1 per prenotazione");
    EXPECT_EQ(stored(), 0);  // nothing yet

    // No apartment column: one apartment for every row.
    d.column_cbs[0]->setCurrentIndex(0);
    EXPECT_TRUE(d.property_cb->isEnabled());
    EXPECT_EQ(d.property_cb->currentText(), "(nessuno)");
    d.property_cb->setCurrentText("Casa Verde");
    ASSERT_EQ(d.model->rowCount(), 3);
    EXPECT_EQ(cell(d, 0, 0), "Casa Verde");
    EXPECT_EQ(cell(d, 0, 1), "HMABCD1234");
    EXPECT_EQ(cell(d, 0, 2), "2026-09-02");
    EXPECT_EQ(cell(d, 0, 3), "2026-09-05");
    EXPECT_EQ(cell(d, 0, 4), "Giulia Bianchi");
    EXPECT_EQ(cell(d, 0, 5), "Airbnb");  // the export's shape
    EXPECT_EQ(cell(d, 0, 6), "1250,00 €");
    EXPECT_EQ(cell(d, 0, 8), "nuova");
    EXPECT_EQ(cell(d, 1, 8), "saltata: cancellate");
    EXPECT_EQ(d.summary->text(),
              "Righe da importare: 2\nRighe saltate: 1 (cancellate: 1)\nnumero ospiti non presente "
              "nel file: 1 per prenotazione");

    // The user's day-first order: the US dates read otherwise.
    d.date_order_cb->setCurrentText("giorno/mese/anno");
    EXPECT_EQ(cell(d, 0, 2), "2026-02-09");
    d.date_order_cb->setCurrentText("mese/giorno/anno");
    // Without the status column the cancelled row is a stay.
    d.column_cbs[7]->setCurrentIndex(0);
    EXPECT_EQ(d.summary->text(),
              "Righe da importare: 3\nnumero ospiti non presente nel file: 1 per prenotazione");
    d.column_cbs[7]->setCurrentText("Status");
    EXPECT_EQ(stored(), 0);
    d.import_button->click();
});
ASSERT_EQ(dialogs::shown().size(), 3u);
EXPECT_EQ(dialogs::shown()[0].kind, "open");
EXPECT_EQ(dialogs::shown()[1].kind, "dialog");
EXPECT_EQ(dialogs::shown()[1].title, "Importa CSV");
EXPECT_EQ(dialogs::shown()[2].kind, "information");
EXPECT_EQ(dialogs::shown()[2].title, "CSV");
EXPECT_EQ(dialogs::shown()[2].text, "Prenotazioni importate: 2\nRighe saltate: 1 (cancellate: 1)");
auto rows = store.all(
    "SELECT p.name, b.checkin, b.gross FROM bookings b JOIN properties p "
    "ON p.id = b.property_id ORDER BY b.id");
ASSERT_EQ(rows.size(), 2u);
EXPECT_EQ(rows[0].at(0).text(), "Casa Verde");
EXPECT_EQ(rows[0].at(1).text(), "2026-09-02");
EXPECT_EQ(rows[1].at(2).as_real(), 480.5);
EXPECT_EQ(ctx.refreshes, 1);  // once, after the import
}  // namespace

TEST_F(CsvDialogTest, AnnullaWritesNothing) {
    insert_property("Casa Blu");
    fs::path f = write("b.csv", "immobile;checkin;checkout\nCasa Blu;2030-01-01;2030-01-03\n");
    import(f, [](CsvImportDialog& d) {
        EXPECT_EQ(d.summary->text(), "Righe da importare: 1\nnumero ospiti non presente nel file: 1 per prenotazione");
    d.cancel_button->click();
});
ASSERT_EQ(dialogs::shown().size(), 2u);
EXPECT_EQ(dialogs::shown()[1].kind, "dialog");
EXPECT_EQ(stored(), 0);
// No step at all: the preview is cancelled too.
dialogs::clear_shown();
dialogs::queue_file(q(f.string()));
tab()->csv_button->click();
ASSERT_EQ(dialogs::shown().size(), 2u);
EXPECT_EQ(stored(), 0);
}  // namespace rr

TEST_F(CsvDialogTest, UnclosedQuoteIsShownAndImportaIsOff) {
    insert_property("Casa Blu");
    fs::path f = write("aperta.csv",
                       "immobile;checkin;checkout\nCasa Blu;2030-01-01;2030-01-03\n"
                       "Casa Blu;\"2030-02-01;2030-02-03\n");
    import(f, [](CsvImportDialog& d) {
        EXPECT_EQ(d.summary->text(),
                  "Virgolette non chiuse dalla riga 3.\nNon verrà importata nessuna prenotazione.");
    EXPECT_EQ(d.file_label->text(), "File: aperta.csv");
    EXPECT_FALSE(d.import_button->isEnabled());
    EXPECT_EQ(d.model->rowCount(), 0);
    d.import_button->click();  // off: nothing happens
});
EXPECT_EQ(dialogs::shown().back().kind, "dialog");
EXPECT_EQ(stored(), 0);
}

TEST_F(CsvDialogTest, Windows1252FileAndTheEncodingChoice) {
    insert_property("Città");
    fs::path f = write("excel.csv",
                       "Immobile;Cliente;Arrivo;Partenza;Subtotale;Stato\r\n"
                       "Citt\xE0;Niccol\xF2;05/03/2026;08/03/2026;\x80 1.234,50;Confermata\r\n"
                       "Citt\xE0;Verdi;15/03/2026;18/03/2026;\x80 320,00;Annullata\r\n");
    import(f, [](CsvImportDialog& d) {
        EXPECT_EQ(d.encoding_cb->currentText(), "Windows-1252");
    EXPECT_EQ(d.date_order_cb->currentText(), "giorno/mese/anno");
    EXPECT_EQ(d.number_form_cb->currentText(), "1.234,50 (italiano)");
    ASSERT_EQ(d.model->rowCount(), 2);
    EXPECT_EQ(cell(d, 0, 0), "Città");
    EXPECT_EQ(cell(d, 0, 4), "Niccolò");
    EXPECT_EQ(cell(d, 0, 6), "1234,50 €");
    EXPECT_EQ(d.summary->text(),
              "Righe da importare: 1\nRighe saltate: 1 (cancellate: 1)\nnumero ospiti non presente "
              "nel file: 1 per prenotazione");
    d.encoding_cb->setCurrentText("UTF-8");
    EXPECT_EQ(d.summary->text(),
              "Il file non è un testo UTF-8 valido (byte non valido alla posizione 54).\n"
              "Non verrà importata nessuna prenotazione.");
    EXPECT_FALSE(d.import_button->isEnabled());
    d.encoding_cb->setCurrentText("Windows-1252");
    EXPECT_TRUE(d.import_button->isEnabled());
    EXPECT_EQ(cell(d, 0, 4), "Niccolò");
    // The amount column left out: the amount is 0.
    d.column_cbs[6]->setCurrentText("(nessuna)");
    EXPECT_EQ(cell(d, 0, 6), "0,00 €");
    d.column_cbs[6]->setCurrentText("Subtotale");
    d.import_button->click();
});
EXPECT_EQ(dialogs::shown().back().text,
          "Prenotazioni importate: 1\nRighe saltate: 1 (cancellate: 1)");
auto row = store.one("SELECT guest, gross FROM bookings");
ASSERT_TRUE(row);
EXPECT_EQ(row->at(0).text(), "Niccolò");
EXPECT_EQ(row->at(1).as_real(), 1234.5);
}

// A file whose platform column is left out: one platform for every row,
// picked or typed, stored with its commission.
TEST_F(CsvDialogTest, PlatformForEveryRow) {
    insert_property("Casa Blu");
    store.run("UPDATE settings SET platform = 10, booking_platform = 17, airbnb_platform = 3");
    fs::path f = write("canali.csv",
                       "immobile;checkin;checkout;lordo;canale\n"
                       "Casa Blu;2030-01-01;2030-01-03;200;Vrbo\n"
                       "Casa Blu;2030-02-01;2030-02-03;300;\n");
    import(f, [&](CsvImportDialog& d) {
        EXPECT_EQ(d.column_cbs[5]->currentText(), "canale");
    EXPECT_FALSE(d.platform_cb->isEnabled());
    EXPECT_EQ(d.platform_cb->currentText(), "CSV");
    EXPECT_EQ(cell(d, 0, 5), "Vrbo");
    EXPECT_EQ(cell(d, 1, 5), "CSV");  // an empty cell

    d.column_cbs[5]->setCurrentText("(nessuna)");
    EXPECT_TRUE(d.platform_cb->isEnabled());
    QStringList offered;
    for (int i = 0; i < d.platform_cb->count(); ++i) offered << d.platform_cb->itemText(i);
    EXPECT_EQ(offered, (QStringList{"CSV", "Airbnb", "Booking.com", "Diretta"}));
    EXPECT_EQ(cell(d, 0, 5), "CSV");
    d.platform_cb->setCurrentText(" Vrbo Italia ");  // typed: any name
    EXPECT_EQ(cell(d, 0, 5), "Vrbo Italia");
    d.platform_cb->setCurrentText("");  // nothing typed: CSV
    EXPECT_EQ(cell(d, 1, 5), "CSV");
    d.platform_cb->setCurrentIndex(2);
    EXPECT_EQ(cell(d, 0, 5), "Booking.com");
    EXPECT_EQ(cell(d, 1, 5), "Booking.com");
    // Read again in another encoding, the choice stays.
    d.encoding_cb->setCurrentText("Windows-1252");
    EXPECT_EQ(d.platform_cb->currentText(), "Booking.com");
    EXPECT_EQ(cell(d, 1, 5), "Booking.com");
    d.import_button->click();
});
EXPECT_EQ(dialogs::shown().back().text, "Prenotazioni importate: 2");
auto rows = store.all("SELECT * FROM bookings ORDER BY id");
ASSERT_EQ(rows.size(), 2u);
for (const Row& r : rows) {
    EXPECT_EQ(r.get("platform").text(), "Booking.com");
    EXPECT_EQ(r.get("platform_pct").as_real(), 17);
    EXPECT_DOUBLE_EQ(calc(store, r).platform, calc(store, r).base * 17 / 100);
}
}

// The preview opened from the tab as the user does, at both window sizes,
// over amounts written the Italian way with seven digits: every amount, code,
// date and outcome whole in its column, inside the dialog.
TEST_F(CsvDialogTest, ThePreviewShowsAmountsWhole) {
    insert_property("Appartamento Panoramico con Vista sul Colosseo e Terrazza Privata 12");
    std::string text = "Immobile;Codice;Check-in;Check-out;Ospite;Lordo\n";
    for (int i = 0; i < 25; ++i)
        text +=
            "Appartamento Panoramico con Vista sul Colosseo e Terrazza Privata 12;" +
            std::to_string(4012345678LL + i) + ";10/0" + std::to_string(1 + i % 9) + "/2026;20/0" +
            std::to_string(1 + i % 9) +
            "/2026;Maria Antonietta De Gasperi Von Hohenzollern;\"\xE2\x82\xAC 1.234.567,89\"\n";
    fs::path f = write("prenotazioni.csv", text);
    for (QSize size : {QSize(1380, 860), QSize(1150, 720)}) {
        QMainWindow window;
        window.resize(size);
        window.show();
        tab()->setParent(&window);
        bool seen = false;
        import(f, [&](CsvImportDialog& d) {
            d.show();
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        seen = true;
        EXPECT_EQ(cell(d, 0, 6).toStdString(), "1234567,89 \xE2\x82\xAC");
        test::check_shown_tables(&d, std::to_string(size.width()) + " preview");
        auto* fit = d.table->findChild<ColumnFit*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_TRUE(fit);
        EXPECT_LE(fit->cell_width(cell(d, 0, 6)), d.table->horizontalHeader()->sectionSize(6));
        EXPECT_LE(d.table->horizontalHeader()->sectionPosition(6) +
                      d.table->horizontalHeader()->sectionSize(6),
                  d.table->viewport()->width());
        EXPECT_LE(d.width(), size.width());
        d.reject();
    });
    EXPECT_TRUE(seen);
    tab()->setParent(nullptr);
}
}

// Pictures of the preview with real-sized values, for a person to look at:
// written only when RR_SCREENSHOT_DIR names a folder.
TEST_F(CsvDialogTest, Screenshots) {
    const QString out = qEnvironmentVariable("RR_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "RR_SCREENSHOT_DIR not set";
    const std::string name = "Appartamento Panoramico con Vista sul Colosseo e Terrazza Privata 12";
    insert_property(name);
    insert_property("Casa Blu");
    std::string text =
        "Book number,Booked by,Guest name(s),Check-in,Check-out,Booked on,Status,Rooms,Persons,"
        "Price,Commission %,Unit type\n";
    for (int i = 0; i < 30; ++i)
        text += std::to_string(4012345678LL + i) +
                ",Booker,Maria Antonietta De Gasperi Von Hohenzollern " + std::to_string(i) +
                ",2026-0" + std::to_string(1 + i % 9) + "-10,2026-0" + std::to_string(1 + i % 9) +
                "-20,2026-01-01 10:00:00," + (i % 7 ? "ok" : "cancelled_by_guest") +
                ",1,2,\"1,234,567.89 EUR\",15,Appartamento con vista\n";
    fs::path f = write("Check-in_2026-01-01_to_2026-12-31.csv", text);
    CsvPlan plan = csv_plan_file(f);
    for (QSize size : {QSize(1380, 860), QSize(1150, 720)}) {
        QMainWindow window;
        window.resize(size);
        window.show();
        CsvImportDialog d(&window, store, f, plan, {"Casa Blu", name});
        d.column_cbs[0]->setCurrentIndex(0);
        d.property_cb->setCurrentText(q(name));
        d.show();
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        const QString file = QDir(out).filePath(
            QStringLiteral("csv_preview_%1x%2.png").arg(size.width()).arg(size.height()));
        EXPECT_TRUE(d.grab().save(file));
    }
    fs::path open = write("aperta.csv", "immobile;checkin;checkout\nCasa Blu;\"2030-01-01\n");
    QMainWindow window;
    window.resize(1150, 720);
    window.show();
    CsvImportDialog d(&window, store, open, csv_plan_file(open), {"Casa Blu"});
    d.show();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_TRUE(d.grab().save(QDir(out).filePath(QStringLiteral("csv_preview_error.png"))));
}

}  // namespace
}  // namespace rr
