// Pictures of the booking and expense lists narrowed by "Cerca", at the
// window's usual and minimum sizes, for a person to look at: written only
// when RR_SCREENSHOT_DIR names a folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QTabWidget>

#include "app/app.h"
#include "base/dates.h"
#include "store/store.h"
#include "support/fixed_clock.h"
#include "support/temp_dir.h"
#include "ui/tabs/bookings_tab.h"
#include "ui/tabs/expenses_tab.h"

namespace rr {
namespace {

// 70-character names, ids above 1,000, seven-digit amounts.
void fill(Store& s) {
    const std::string year = std::to_string(today().year);
    std::vector<Params> props, books, expenses;
    for (int i = 0; i < 12; ++i) {
        std::string name = "Appartamento Panoramico Vista Lago di Castiglioni di Sant'Agata n. " +
                           std::to_string(10 + i);
        props.push_back({1001 + i, name});
    }
    s.run_many("INSERT INTO properties (id, name) VALUES (?, ?)", props);
    // Apartment and month repeat together only after 36: no overlaps.
    for (int i = 0; i < 36; ++i)
        books.push_back(
            {52000 + i, 1001 + i % 12, i % 3 ? "booking.com" : "Airbnb",
             (i % 4 ? "Ospite Con Un Nome Lungo " : "Famiglia Rossi-Bianchi ") + std::to_string(i),
             year + "-0" + std::to_string(1 + i % 9) + "-10",
             year + "-0" + std::to_string(1 + i % 9) + "-20", 1234567.89 + i, 4, 4});
    s.run_many(
        "INSERT INTO bookings (id, property_id, platform, guest, checkin, checkout, gross,"
        " guests, adults_taxable) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        books);
    for (int i = 0; i < 60; ++i)
        expenses.push_back(
            {i % 5 ? Value(1001 + i % 12) : Value(),
             "2025-0" + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10),
             i % 2 ? "Manutenzione straordinaria" : "Pulizie",
             (i % 3 ? "Sostituzione caldaia a condensazione " : "Lenzuola ") + std::to_string(i),
             1234567.89 + i, i % 3 ? "owner" : "pm"});
    s.run_many(
        "INSERT INTO expenses (property_id, date, category, description, amount, charged_to)"
        " VALUES (?, ?, ?, ?, ?, ?)",
        expenses);
}

TEST(Screenshots, BookingAndExpenseListsNarrowedBySearch) {
    const test::FixedClock fixed_clock;
    const QByteArray out = qgetenv("RR_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "RR_SCREENSHOT_DIR not set";
    test::TempDir dir;
    Store s(dir / "rr.db");
    fill(s);
    QMainWindow window;
    auto* app = new App(s, &window);
    window.show();
    app->tab<BookingsTab>()->search->setText("rossi");
    app->tab<ExpensesTab>()->search->setText("caldaia");
    for (QSize size : {QSize(1380, 860), QSize(1150, 720)})
        for (QWidget* page : {app->tbook, app->texp}) {
            window.resize(size);
            app->nb->setCurrentWidget(page);
            for (int i = 0; i < 5; ++i) QApplication::processEvents();
            const QString name = QString("%1/cerca_%2_%3x%4.png")
                                     .arg(QString::fromUtf8(out))
                                     .arg(page == app->tbook ? "prenotazioni" : "spese")
                                     .arg(size.width())
                                     .arg(size.height());
            EXPECT_TRUE(window.grab().save(name)) << name.toStdString();
        }
}

}  // namespace
}  // namespace rr
