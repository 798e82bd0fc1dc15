#include "ui/tabs/city_tax_tab.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBrush>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <fstream>
#include <sstream>

#include "app_fixture.h"
#include "base/clock.h"
#include "model/city_tax_docs.h"
#include "reports/pdf/pdf_report.h"
#include "support/pdf_text.h"
#include "ui/models/text_table_model.h"

namespace rr {
namespace {

std::string file_text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class CityTaxTabTest : public test::AppFixture {
  protected:
    void SetUp() override {
        rr::set_clock_local(2026, 8, 20, 10, 0, 0);
        test::AppFixture::SetUp();
        attico = insert_property("Attico Navigli", "Milano");
        store->run(
            "UPDATE properties SET address = 'Via Roma 1', cin = 'IT015146C2ABCDEF12' WHERE id = ?",
            {attico});
        store->run(
            "INSERT INTO property_settings (property_id, city_tax_pppn, tax_max_nights) "
            "VALUES (?, 2.5, 5)",
            {attico});
        auto stay = [&](const char* in, const char* out, int adults, int exempt, const char* by) {
            store->run(
                "INSERT INTO bookings (property_id, platform, checkin, checkout, adults_taxable, "
                "minors_exempt, guests, city_tax_collected_by) VALUES (?, 'Airbnb', ?, ?, ?, ?, "
                "?, ?)",
                {attico, in, out, adults, exempt, adults + exempt, by});
        };
        stay("2026-03-30", "2026-04-03", 1, 0, "manager");  // Q1: 10.00
        stay("2026-05-01", "2026-05-08", 2, 1, "manager");  // Q2: 25.00
        stay("2026-06-01", "2026-06-03", 2, 0, "portal");   // Q2 portal: 10.00
        app->refresh();
        tab = app->tab<CityTaxTab>();
        ASSERT_TRUE(tab);
        tab->property_combo->setCurrentText(QStringLiteral("Attico Navigli"));
        tab->year_edit->setText(QStringLiteral("2026"));
        tab->redraw();
    }
    void TearDown() override {
        test::AppFixture::TearDown();
        rr::reset_clock();
    }
    std::int64_t attico = 0;
    CityTaxTab* tab = nullptr;
};

TEST_F(CityTaxTabTest, WithNoneChosenItAsksForOne) {
    tab->property_combo->setCurrentIndex(-1);
    tab->redraw();
    EXPECT_EQ(tab->terms_label->text(), "Scegli un appartamento.");
    EXPECT_EQ(tab->periods_model()->rowCount(), 0);
}

TEST_F(CityTaxTabTest, PeriodsPaymentsAndTheLateDeadlineInRed) {
    TextTableModel* m = tab->periods_model();
    ASSERT_EQ(m->rowCount(), 5);  // four quarters and the year's line
    const auto& q1 = m->rows()[0];
    EXPECT_EQ(q1[0], "1° trimestre 2026");
    EXPECT_EQ(q1[3], "4");
    EXPECT_EQ(q1[10], "10,00 €");
    EXPECT_EQ(q1[11], "15/04/2026");
    EXPECT_EQ(q1[12], "Scaduto");
    const QModelIndex late = m->index(0, 11);
    EXPECT_EQ(m->data(late, Qt::ForegroundRole).value<QBrush>().color(), QColor("#c62828"));
    EXPECT_FALSE(m->data(m->index(2, 11), Qt::ForegroundRole).isValid());  // nothing due
    const auto& q2 = m->rows()[1];
    EXPECT_EQ(q2[5], "4");
    EXPECT_EQ(q2[6], "35,00 €");
    EXPECT_EQ(q2[7], "25,00 €");

    // On 20 August the quarter last ended is offered first.
    EXPECT_EQ(tab->pay_period->currentText(), "2° trimestre 2026");
    // A payment typed in the Italian form, for the second quarter.
    tab->pay_period->setCurrentIndex(1);
    // Today, as every date of the window shows it; typed the same way.
    EXPECT_EQ(tab->pay_date->text(), "20/08/2026");
    tab->pay_date->setText(QStringLiteral("14/07/2026"));
    tab->pay_amount->setText(QStringLiteral("25,00"));
    tab->pay_reference->setText(QStringLiteral("F24 luglio"));
    tab->pay_button->click();
    EXPECT_TRUE(dialogs::shown().empty());
    EXPECT_EQ(tab->periods_model()->rows()[1][10], "0,00 €");
    EXPECT_EQ(tab->periods_model()->rows()[1][12], "Saldato");
    ASSERT_EQ(tab->payments_model()->rowCount(), 1);
    EXPECT_EQ(
        tab->payments_model()->rows()[0],
        (std::vector<std::string>{"14/07/2026", "2° trimestre 2026", "25,00 €", "F24 luglio"}));
    EXPECT_TRUE(tab->pay_amount->text().isEmpty());

    // An unreadable amount changes nothing.
    tab->pay_amount->setText(QStringLiteral("venti"));
    tab->pay_button->click();
    ASSERT_EQ(dialogs::shown().size(), 1u);
    EXPECT_EQ(dialogs::shown()[0].kind, "warning");
    EXPECT_EQ(tab->payments_model()->rowCount(), 1);

    // Deleting asks, then keeps the payment in the bin.
    dialogs::clear_shown();
    tab->payments_table->selectRow(0);
    dialogs::queue_answer(true);
    tab->delete_payment_button->click();
    EXPECT_EQ(tab->payments_model()->rowCount(), 0);
    EXPECT_EQ(store->one("SELECT count(*) FROM bin_city_tax_payments")->at(0).as_int(), 1);
}

TEST_F(CityTaxTabTest, ExportsTheReturnAndTheDeclaration) {
    add_city_tax_payment(*store, {attico, 2026, 1, "2026-04-10", 10.0, "PagoPA 1"});
    app->refresh();
    tab->redraw();
    const auto pdf = dir / "dichiarazione.pdf";
    dialogs::queue_file(QString::fromStdString(pdf.string()));
    tab->declaration_pdf_button->click();
    ASSERT_TRUE(std::filesystem::exists(pdf));
    const std::string text = test::pdf_text(pdf);
    EXPECT_NE(text.find("Dichiarazione imposta di soggiorno 2026 — prospetto"), std::string::npos)
        << text;
    EXPECT_NE(text.find("Attico Navigli"), std::string::npos);
    EXPECT_NE(text.find("IT015146C2ABCDEF12"), std::string::npos);
    EXPECT_NE(text.find("25,00 €"), std::string::npos);
    EXPECT_NE(text.find("PagoPA 1"), std::string::npos);

    const auto csv = dir / "riepilogo.csv";
    dialogs::queue_file(QString::fromStdString(csv.string()));
    tab->return_csv_button->click();
    const std::string c = file_text(csv);
    EXPECT_EQ(c.rfind("\xEF\xBB\xBF"
                      "Appartamento;Anno;Periodo;Dal;Al;Scadenza;",
                      0),
              0u);
    EXPECT_NE(c.find("\r\nAttico Navigli;2026;2;2026-04-01;2026-06-30;2026-07-15;10;11;4;35.00;"
                     "25.00;10.00;0.00;25.00\r\n"),
              std::string::npos)
        << c;
    EXPECT_NE(c.find("\r\nAttico Navigli;2026;1;2026-04-10;10.00;PagoPA 1\r\n"), std::string::npos);

    const auto dcsv = dir / "dichiarazione.csv";
    dialogs::queue_file(QString::fromStdString(dcsv.string()));
    tab->declaration_csv_button->click();
    const std::string d = file_text(dcsv);
    EXPECT_NE(
        d.find("\r\nAttico Navigli;Via Roma 1;Milano;IT015146C2ABCDEF12;2;2.50;10;11;0;25.00\r\n"),
        std::string::npos)
        << d;
    EXPECT_NE(d.find("\r\nAttico Navigli;4;10.00\r\n"), std::string::npos);
}

// Pictures for a person to look at: written only when RR_SCREENSHOT_DIR names
// a folder.
TEST_F(CityTaxTabTest, Screenshots) {
    const QByteArray out = qgetenv("RR_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "RR_SCREENSHOT_DIR not set";
    std::vector<Params> books;
    for (int i = 0; i < 160; ++i) {
        const int month = 1 + i % 12;
        char in[11], outd[11];
        std::snprintf(in, sizeof in, "2026-%02d-%02d", month, 1 + i % 25);
        std::snprintf(outd, sizeof outd, "2026-%02d-%02d", month, 3 + i % 25);
        books.push_back({attico, in, outd, 2 + i % 3, i % 2, i % 4 == 0 ? "portal" : "manager"});
    }
    store->run_many(
        "INSERT INTO bookings (property_id, checkin, checkout, adults_taxable, minors_exempt, "
        "city_tax_collected_by) VALUES (?, ?, ?, ?, ?, ?)",
        books);
    store->run("INSERT INTO properties (name, city) VALUES ('Bilocale Brera', 'Milano')");
    for (int p = 1; p <= 2; ++p)
        add_city_tax_payment(
            *store, {attico, 2026, p, p == 1 ? "2026-04-15" : "2026-07-10", p == 1 ? 1234.5 : 800.0,
                     "F24 ricevuta n. 00012345678 del comune di Milano"});
    app->refresh();
    window->show();
    for (QSize size : {QSize(1380, 860), QSize(1150, 720)}) {
        window->resize(size);
        app->nb->setCurrentIndex(app->nb->indexOf(app->tcitytax));
        tab->redraw();
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        const QString name = QString("%1/city_tax_%2x%3.png")
                                 .arg(QString::fromUtf8(out))
                                 .arg(size.width())
                                 .arg(size.height());
        EXPECT_TRUE(window->grab().save(name)) << name.toStdString();
    }
    const auto snap = app->current();
    write_pdf(
        city_tax_declaration_doc(
            city_tax_declaration(*snap, city_tax_payments(*store, std::nullopt, 2026), 2026), 2026),
        QString("%1/dichiarazione.pdf").arg(QString::fromUtf8(out)));
    write_pdf(city_tax_return_doc(*tab->shown(), snap->today),
              QString("%1/riepilogo.pdf").arg(QString::fromUtf8(out)));
}

}  // namespace
}  // namespace rr
