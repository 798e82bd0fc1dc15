// Pictures of the tabs with wide values, at the window's usual and minimum
// sizes, for a person to look at: written only when RR_SCREENSHOT_DIR names
// a folder (run under a real display server such as Xvfb).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <memory>

#include "app/app.h"
#include "base/dates.h"
#include "store/store.h"
#include "support/temp_dir.h"
#include "ui/expenses_tab.h"
#include "ui/month_dialog.h"

namespace rr {
namespace {

TEST(Screenshots, BothTabsWithWideValuesAtUsualAndMinimumSize) {
    const QByteArray out = qgetenv("RR_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "RR_SCREENSHOT_DIR not set";
    test::TempDir dir;
    Store s(dir / "rr.db");
    const std::string year = std::to_string(today().year);
    std::vector<Params> props, books;
    for (int i = 0; i < 12; ++i)
        props.push_back({1001 + i, "Appartamento Panoramico " + std::to_string(i),
                         "Via della Conciliazione " + std::to_string(100 + i),
                         "Proprietario Esempio", "Ciampino", "IT058120C2ABCDEFGH",
                         "058120-CV-01234", "Maria Antonietta", 12});
    s.run_many(
        "INSERT INTO properties (id, name, address, owner, city, cin, cir, manager, beds)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        props);
    for (int i = 0; i < 40; ++i)
        books.push_back({52000 + i, 1001 + i % 12, i % 2 ? "booking.com" : "Airbnb",
                         "Ospite Con Un Nome Lungo " + std::to_string(i),
                         year + "-0" + std::to_string(1 + i % 9) + "-10",
                         year + "-0" + std::to_string(1 + i % 9) + "-20", 1234567.89 + i, 4, 4});
    s.run_many(
        "INSERT INTO bookings (id, property_id, platform, guest, checkin, checkout, gross,"
        " guests, adults_taxable) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        books);

    QMainWindow window;
    auto* app = new App(s, &window);
    window.show();
    for (QSize size : {QSize(1380, 860), QSize(1150, 720)})
        for (int tab : {1, 2}) {
            window.resize(size);
            app->nb->setCurrentIndex(tab);
            for (int i = 0; i < 5; ++i) QApplication::processEvents();
            const QString name = QString("%1/tab%2_%3x%4.png")
                                     .arg(QString::fromUtf8(out))
                                     .arg(tab)
                                     .arg(size.width())
                                     .arg(size.height());
            EXPECT_TRUE(window.grab().save(name)) << name.toStdString();
            EXPECT_EQ(window.size(), size);
        }
}

TEST(Screenshots, ExpensesTabAndMonthDialogWithWideValues) {
    const QByteArray out = qgetenv("RR_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "RR_SCREENSHOT_DIR not set";
    const QString dir_name = QString::fromUtf8(out);
    test::TempDir dir;
    Store s(dir / "rr.db");
    std::vector<Params> props, expenses;
    for (int i = 0; i < 12; ++i)
        props.push_back({1001 + i, "Appartamento Panoramico Sul Lago " + std::to_string(i)});
    s.run_many("INSERT INTO properties (id, name) VALUES (?, ?)", props);
    for (int i = 0; i < 60; ++i)
        expenses.push_back({i % 5 ? Value(1001 + i % 12) : Value(),
                            "2025-0" + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10),
                            "Manutenzione straordinaria impianti",
                            "Sostituzione caldaia a condensazione e verifica dell'impianto "
                            "idraulico del bagno padronale " +
                                std::to_string(i),
                            1234567.89 + i, i % 3 ? "owner" : "pm"});
    s.run_many(
        "INSERT INTO expenses (property_id, date, category, description, amount, charged_to)"
        " VALUES (?, ?, ?, ?, ?, ?)",
        expenses);

    QMainWindow window;
    auto* app = new App(s, &window);
    window.show();
    app->nb->setCurrentWidget(app->texp);
    auto* tab = app->tab<ExpensesTab>();
    ASSERT_NE(tab, nullptr);
    // The longest repetition line: every month chosen.
    tab->ecombo->setCurrentText("Appartamento Panoramico Sul Lago 11");
    tab->e_description->setText("Sostituzione caldaia a condensazione");
    tab->e_amount->setText("1234,50");
    MonthDialog::set_test_mode(true);
    MonthDialog::queue_action([](MonthDialog& d) {
        for (QCheckBox* b : d.months) b->setChecked(true);
        d.confirm_button->click();
    });
    tab->months_button->click();
    for (QSize size : {QSize(1380, 860), QSize(1150, 720)}) {
        window.resize(size);
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        const QString name =
            QString("%1/spese_%2x%3.png").arg(dir_name).arg(size.width()).arg(size.height());
        EXPECT_TRUE(window.grab().save(name)) << name.toStdString();
        EXPECT_EQ(window.size(), size);
    }

    MonthChoice start{"2025", {}};
    start.ticked[1] = start.ticked[3] = start.ticked[4] = true;
    MonthDialog dlg(start, &window);
    dlg.show();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    const QString name = dir_name + "/month_dialog.png";
    EXPECT_TRUE(dlg.grab().save(name)) << name.toStdString();
}

}  // namespace
}  // namespace rr
