// Every table of every tab over the widest values, at the window's usual
// and smallest sizes: each amount, id and date column inside the view and
// wide enough for its widest value, and no name cut while the table has
// room to spare.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <string>

#include "app/app.h"
#include "base/dates.h"
#include "fit_checks.h"
#include "store/store.h"
#include "support/fixed_clock.h"
#include "support/temp_dir.h"
#include "ui/tabs/bookings_tab.h"
#include "ui/tabs/city_tax_tab.h"
#include "ui/widgets/alloggiati_actions.h"
#include "ui/widgets/column_fit.h"
#include "ui/windows/overlap_banner.h"
#include "wide_data.h"

namespace rr {
namespace {

TEST(TablesFit, EveryColumnOfEveryTabAtBothSizes) {
    const test::FixedClock fixed_clock;
    test::TempDir dir;
    test::ScopedEnv env("XDG_CONFIG_HOME", (dir / "config").string());
    Store s(dir / "rr.db");
    test::fill_widest(s);
    QMainWindow window;
    auto* app = new App(s, &window);
    window.show();
    int checked = 0;
    for (QSize size : {QSize(1380, 860), QSize(1150, 720)}) {
        window.resize(size);
        for (int t = 0; t < app->nb->count(); ++t) {
            app->nb->setCurrentIndex(t);
            auto* inner = app->nb->currentWidget()->findChild<QTabWidget*>();
            const int pages = inner ? inner->count() : 1;
            for (int p = 0; p < pages; ++p) {
                if (inner) inner->setCurrentIndex(p);
                for (int i = 0; i < 5; ++i) QApplication::processEvents();
                const std::string where = std::to_string(size.width()) + "x" +
                                          std::to_string(size.height()) + " " +
                                          app->nb->tabText(t).toStdString() +
                                          (inner ? "/" + inner->tabText(p).toStdString() : "");
                test::check_shown_tables(&window, where);
                ++checked;
            }
        }
    }
    EXPECT_GE(checked, 22);
}

// With the form folded the bookings list shows at least fourteen rows at
// the smallest size; the choice is kept for the next start, and loading a
// booking unfolds it.
TEST(TablesFit, TheBookingsFormFoldsAwayForFourteenRows) {
    test::TempDir dir;
    test::ScopedEnv env("XDG_CONFIG_HOME", (dir / "config").string());
    Store s(dir / "rr.db");
    test::fill_widest(s);
    QMainWindow window;
    auto* app = new App(s, &window);
    window.show();
    window.resize(1150, 720);
    auto* book = app->tab<BookingsTab>();
    app->nb->setCurrentWidget(app->tbook);
    auto rows_shown = [&] {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        return book->list->viewport()->height() /
               book->list->verticalHeader()->defaultSectionSize();
    };
    const int unfolded = rows_shown();
    EXPECT_EQ(book->fold_button->text(), "Nascondi modulo");
    book->fold_button->click();
    EXPECT_FALSE(book->form_box->isVisible());
    EXPECT_EQ(book->fold_button->text(), "Mostra modulo");
    EXPECT_GE(rows_shown(), 14) << "unfolded: " << unfolded;
    if (!qgetenv("RR_SCREENSHOT_DIR").isEmpty())
        window.grab().save(QString::fromUtf8(qgetenv("RR_SCREENSHOT_DIR")) +
                           "/folded_1150x720.png");
    EXPECT_EQ(book->choices().at("bookings/form_folded"), "1");

    // A new window with the kept choices starts folded.
    QMainWindow again;
    auto* app2 = new App(s, &again);
    app2->tab<BookingsTab>()->restore_choices(book->choices());
    EXPECT_TRUE(app2->tab<BookingsTab>()->fold_button->isChecked());

    book->list->selectRow(0);
    book->load_selected_booking();
    EXPECT_FALSE(book->fold_button->isChecked());
    EXPECT_TRUE(book->form_box->isVisible());
}

// At the smallest window with the overlap banner and the Questura banner at
// their tallest, the form keeps every field at its height and apart from its
// neighbours (the list gives way); folded, the list shows fourteen rows.
TEST(TablesFit, TheBookingsFormKeepsItsFieldsUnderBothBanners) {
    const test::FixedClock fixed_clock;
    test::TempDir dir;
    test::ScopedEnv env("XDG_CONFIG_HOME", (dir / "config").string());
    Store s(dir / "rr.db");
    test::fill_widest(s);
    // Arrivals of the last days with no card sent (some late), and a pair
    // of stays that overlap.
    std::vector<Params> books;
    for (int i = 0; i < 6; ++i)
        books.push_back({91000 + i, 1001 + i, "Airbnb", "Ospite Arrivato " + std::to_string(i),
                         iso_date(add_days(today(), -i)), iso_date(add_days(today(), 3)), 500.0, 2,
                         2});
    books.push_back({91010, 1001, "Booking.com", "Doppione", iso_date(today()),
                     iso_date(add_days(today(), 2)), 300.0, 2, 2});
    s.run_many(
        "INSERT INTO bookings (id, property_id, platform, guest, checkin, checkout, gross,"
        " guests, adults_taxable) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        books);
    QMainWindow window;
    auto* app = new App(s, &window);
    window.show();
    window.resize(1150, 720);
    app->nb->setCurrentWidget(app->tbook);
    auto* book = app->tab<BookingsTab>();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    ASSERT_TRUE(book->overlap_banner->isVisible());
    ASSERT_TRUE(book->alloggiati_banner->isVisible());
    if (!qgetenv("RR_SCREENSHOT_DIR").isEmpty())
        window.grab().save(QString::fromUtf8(qgetenv("RR_SCREENSHOT_DIR")) +
                           "/banners_1150x720.png");
    std::vector<QRect> taken;
    for (QWidget* w : book->form_box->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->parentWidget() != book->form_box) continue;
        const std::string name = w->metaObject()->className();
        EXPECT_GE(w->height(), w->minimumSizeHint().height()) << name;
        for (const QRect& r : taken) EXPECT_FALSE(r.intersects(w->geometry())) << name;
        taken.push_back(w->geometry());
    }
    const int row = book->list->verticalHeader()->defaultSectionSize();
    EXPECT_GE(book->list->viewport()->height(), 2 * row);
    book->fold_button->click();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_GE(book->list->viewport()->height() / row, 14);
    if (!qgetenv("RR_SCREENSHOT_DIR").isEmpty())
        window.grab().save(QString::fromUtf8(qgetenv("RR_SCREENSHOT_DIR")) +
                           "/banners_folded_1150x720.png");
}

// The city-tax tab with an apartment chosen and amounts of every size: its
// thirteen columns inside the window at both sizes, the headings whole.
TEST(TablesFit, TheCityTaxPeriodsWithAnApartmentChosen) {
    const test::FixedClock fixed_clock;
    test::TempDir dir;
    test::ScopedEnv env("XDG_CONFIG_HOME", (dir / "config").string());
    Store s(dir / "rr.db");
    test::fill_widest(s);
    s.run("UPDATE property_settings SET city_tax_pppn = 5, tax_max_nights = 7");
    s.run(
        "INSERT INTO city_tax_payments (property_id, year, period_kind, period, paid_on, amount,"
        " reference)"
        " VALUES (1001, ?, 'quarterly', 1, ?, 1234567.89, 'PagoPA 123456789012345678')",
        {today().year, iso_date(today())});
    QMainWindow window;
    auto* app = new App(s, &window);
    window.show();
    app->nb->setCurrentWidget(app->tcitytax);
    auto* tab = app->tab<CityTaxTab>();
    ASSERT_TRUE(tab);
    tab->property_combo->setCurrentIndex(0);
    emit tab->property_combo->activated(0);
    for (QSize size : {QSize(1380, 860), QSize(1150, 720)}) {
        window.resize(size);
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        const std::string where =
            std::to_string(size.width()) + "x" + std::to_string(size.height());
        ASSERT_GT(tab->periods_table->model()->rowCount(), 1) << where;
        test::check_shown_tables(&window, where + " city tax");
        QHeaderView* h = tab->periods_table->horizontalHeader();
        EXPECT_LE(h->length(), tab->periods_table->viewport()->width()) << where;
        for (int c = 0; c < h->count(); ++c) {
            // Each line of a heading inside its column.
            const QString heading =
                tab->periods_table->model()->headerData(c, Qt::Horizontal).toString();
            for (const QString& line : heading.split(QLatin1Char('\n')))
                EXPECT_LE(h->fontMetrics().horizontalAdvance(line) + 6, h->sectionSize(c))
                    << where << " " << line.toStdString();
        }
        if (!qgetenv("RR_SCREENSHOT_DIR").isEmpty())
            window.grab().save(QString::fromUtf8(qgetenv("RR_SCREENSHOT_DIR")) +
                               QString::fromStdString("/city_tax_chosen_" + where + ".png"));
    }
}

}  // namespace
}  // namespace rr
