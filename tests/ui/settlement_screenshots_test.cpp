// Pictures of the "Liquidazioni" tab with wide values at the window's usual
// and minimum sizes, and an owner's document, for a person to look at:
// written only when RR_SCREENSHOT_DIR names a folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QTabWidget>

#include "app/app.h"
#include "model/settlement_store.h"
#include "model/settlements.h"
#include "reports/pdf/pdf_report.h"
#include "store/store.h"
#include "support/fixed_clock.h"
#include "support/temp_dir.h"
#include "ui/tabs/settlements_tab.h"

namespace rr {
namespace {

TEST(Screenshots, SettlementsTabAndOwnersDocument) {
    const test::FixedClock fixed_clock;
    const QByteArray out = qgetenv("RR_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "RR_SCREENSHOT_DIR not set";
    test::TempDir dir;
    Store s(dir / "rr.db");
    const int year = today().year;
    const std::string y = std::to_string(year);
    std::vector<Params> props, own, contracts, books;
    for (int i = 0; i < 30; ++i) {
        const int id = 1001 + i;
        props.push_back({id,
                         "Appartamento Panoramico con Terrazza Vista Mare e Giardino Privato " +
                             std::to_string(id),
                         "Via della Conciliazione " + std::to_string(100 + i) + ", Roma"});
        own.push_back({id, 15, 20, 21, 2.5});
        contracts.push_back({id,
                             i % 3 ? "Maria Antonietta Bianchi Verdi Colonna di Sciarra"
                                   : "Giovanni Battista Rossi",
                             i % 3 ? "BNCMNT80A41H501Z" : "RSSGNN70C12H501K",
                             "IT60X0542811101000000123456", i % 2 ? 31 : 10, "01/01/2025", ""});
        for (int b = 0; b < (i == 0 ? 48 : 3); ++b)
            books.push_back({id, b % 2 ? "Booking.com" : "Airbnb",
                             "Ospite Con Un Nome Piuttosto Lungo " + std::to_string(b),
                             y + "-03-" + std::to_string(10 + b % 18),
                             y + "-03-" + std::to_string(11 + b % 18),
                             (i == 0 ? 1250.0 : 1234567.89) + 13.7 * b, 2});
    }
    s.run_many("INSERT INTO properties (id, name, address) VALUES (?, ?, ?)", props);
    s.run_many(
        "INSERT INTO property_settings (property_id, platform, pm, cedolare, city_tax_pppn) "
        "VALUES (?, ?, ?, ?, ?)",
        own);
    s.run_many(
        "INSERT INTO owner_contracts (property_id, owner_name, fiscal_code, iban, payment_day, "
        "start_date, end_date) VALUES (?, ?, ?, ?, ?, ?, ?)",
        contracts);
    s.run_many(
        "INSERT INTO bookings (property_id, platform, guest, checkin, checkout, gross, "
        "adults_taxable) VALUES (?, ?, ?, ?, ?, ?, ?)",
        books);
    s.run(
        "INSERT INTO expenses (property_id, date, category, description, amount, charged_to) "
        "VALUES (1001, ?, 'Manutenzione', 'Idraulico', 120, 'owner'), "
        "(1001, ?, 'Pulizie', 'Straordinarie', 35.5, 'pm')",
        {y + "-03-18", y + "-03-19"});
    save_manager_profile(
        s, {"Gestioni Immobiliari Rossi & Figli S.r.l.", "Via del Corso 123, 00186 Roma (RM)",
            "IT01234567890", "amministrazione@gestionirossi.it", "+39 06 1234 5678"});
    std::vector<std::int64_t> closed;
    for (int i = 0; i < 20; ++i) closed.push_back(1001 + i);
    close_settlements(s, closed, year, 3, y + "-04-02T09:30:00.000000");
    for (int i = 0; i < 12; ++i) pay_settlement(s, 1001 + i, year, 3, Date{year, 4 + i % 3, 5 + i});
    s.run("UPDATE property_settings SET pm = 22 WHERE property_id IN (1003, 1005)");

    QMainWindow window;
    auto* app = new App(s, &window);
    auto* tab = app->tab<SettlementsTab>();
    ASSERT_TRUE(tab);
    window.show();
    for (QSize size : {QSize(1380, 860), QSize(1150, 720)}) {
        window.resize(size);
        app->nb->setCurrentIndex(app->nb->indexOf(app->tsettle));
        tab->set_period(year, 3);
        tab->select({"Appartamento Panoramico con Terrazza Vista Mare e Giardino Privato 1003"});
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        const QString name = QString("%1/settlements_%2x%3.png")
                                 .arg(QString::fromUtf8(out))
                                 .arg(size.width())
                                 .arg(size.height());
        EXPECT_TRUE(window.grab().save(name)) << name.toStdString();
    }
    for (std::int64_t pid : {1001, 1002}) {
        auto d = load_settlement_detail(s, pid, year, 3);
        ASSERT_TRUE(d);
        write_pdf(settlement_doc(*d),
                  QString("%1/estratto_%2.pdf").arg(QString::fromUtf8(out)).arg(pid));
    }
}

}  // namespace
}  // namespace rr
