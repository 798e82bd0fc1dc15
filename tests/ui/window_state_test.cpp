// What the window keeps between runs: size and place, the tab shown and the
// tabs' choices, put back at the next start where they still fit.
#include "app/window_state.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QTabWidget>
#include <fstream>

#include "app/app.h"
#include "app/session.h"
#include "store/store.h"
#include "support/fixed_clock.h"
#include "support/temp_dir.h"
#include "ui/models/booking_table_model.h"
#include "ui/tabs/bookings_tab.h"
#include "ui/tabs/dashboard_tab.h"
#include "ui/tabs/expenses_tab.h"
#include "ui/tabs/pm_tab.h"
#include "ui/widgets/period_bar.h"

namespace rr {
namespace {

namespace fs = std::filesystem;
constexpr long EXT4 = 0xEF53;

unsigned mode_of(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

void choose(QComboBox* cb, const QString& text) {
    const int i = cb->findText(text, Qt::MatchExactly);
    ASSERT_GE(i, 0) << text.toStdString();
    cb->setCurrentIndex(i);
    emit cb->activated(i);
}

class WindowState : public ::testing::Test {
  protected:
    void SetUp() override {
        Store s(file);
        s.run("INSERT INTO properties (name) VALUES ('Casa Blu')");
        s.run("INSERT INTO properties (name) VALUES ('Villa Verde')");
        s.run(
            "INSERT INTO bookings (property_id, platform, guest, checkin, checkout, gross) VALUES "
            "(1, 'Airbnb', 'Rossi', '2024-03-02', '2024-03-05', 100), "
            "(2, 'Airbnb', 'Verdi', '2024-03-10', '2024-03-12', 100)");
    }
    Session* open() {
        session = std::make_unique<Session>(file, StartEnv{Date{2025, 4, 7}, EXT4});
        EXPECT_TRUE(session->open());
        return session.get();
    }
    void close() { session.reset(); }

    test::FixedClock fixed_clock;
    test::TempDir dir;
    fs::path file = dir / "rorora_rovorez.db";
    fs::path state = window_state_file(file);
    std::unique_ptr<Session> session;
};

TEST_F(WindowState, ComesBackAfterARestart) {
    Session* w = open();
    EXPECT_FALSE(fs::exists(state));
    App* app = w->app();
    w->window()->setGeometry(QRect(30, 40, 1200, 760));
    app->nb->setCurrentWidget(app->tbook);
    app->channels_nb->setCurrentWidget(app->tchannels_other);
    auto* book = app->tab<BookingsTab>();
    book->filter_year->setText("2024");
    choose(book->filter_month, "3");
    choose(book->filter_prop, "Villa Verde");
    auto* pm = app->tab<PmTab>();
    choose(pm->bar->prop, "Casa Blu");
    pm->bar->year->setText("2023");
    choose(app->tab<ExpensesTab>()->eviewcombo, "Villa Verde");
    auto* dash = app->tab<DashboardTab>();
    choose(dash->dperiod_cb, dash->dperiod_cb->itemText(2));
    close();

    ASSERT_TRUE(fs::exists(state));
    EXPECT_EQ(state.parent_path(), file.parent_path());
    EXPECT_EQ(mode_of(state), 0600u);

    w = open();
    app = w->app();
    EXPECT_EQ(w->window()->geometry(), QRect(30, 40, 1200, 760));
    EXPECT_EQ(app->nb->currentWidget(), app->tbook);
    EXPECT_EQ(app->channels_nb->currentWidget(), app->tchannels_other);
    book = app->tab<BookingsTab>();
    EXPECT_EQ(book->filter_prop->currentText(), "Villa Verde");
    EXPECT_EQ(book->filter_month->currentText(), "3");
    EXPECT_EQ(book->filter_year->text(), "2024");
    // The list is drawn from the choices put back.
    BookingTableModel* m = book->list_model();
    ASSERT_EQ(m->rowCount(), 1);
    EXPECT_EQ(m->index(0, 3).data().toString(), "Verdi");
    pm = app->tab<PmTab>();
    EXPECT_EQ(pm->bar->prop->currentText(), "Casa Blu");
    EXPECT_EQ(pm->bar->year->text(), "2023");
    EXPECT_EQ(app->tab<ExpensesTab>()->eviewcombo->currentText(), "Villa Verde");
    dash = app->tab<DashboardTab>();
    EXPECT_EQ(dash->dperiod_cb->currentIndex(), 2);
}

TEST_F(WindowState, AnApartmentNoLongerStoredIsIgnored) {
    Session* w = open();
    auto* book = w->app()->tab<BookingsTab>();
    book->filter_year->setText("2024");
    choose(book->filter_month, "3");
    choose(book->filter_prop, "Villa Verde");
    choose(w->app()->tab<ExpensesTab>()->eviewcombo, "Villa Verde");
    close();
    {
        Store s(file);
        s.run("DELETE FROM bookings WHERE property_id = 2");
        s.run("DELETE FROM properties WHERE name = 'Villa Verde'");
    }
    w = open();
    book = w->app()->tab<BookingsTab>();
    EXPECT_EQ(book->filter_prop->currentText(), "Tutti gli appartamenti");
    EXPECT_EQ(w->app()->tab<ExpensesTab>()->eviewcombo->currentText(), "Tutti gli appartamenti");
    // The rest of the choice still holds.
    EXPECT_EQ(book->filter_month->currentText(), "3");
    EXPECT_EQ(book->filter_year->text(), "2024");
    EXPECT_EQ(book->list_model()->rowCount(), 1);
}

TEST_F(WindowState, WhatNoLongerFitsIsLeftOut) {
    {
        std::ofstream out(state);
        out << "[window]\n"
               "tab=Scheda scomparsa\n"
               "geometry=@Rect(9000 9000 1200 760)\n"
               "[choices]\n"
               "bookings\\month=13\n"
               "bookings\\year=duemila\n"
               "dashboard\\period=Decennio\n"
               "nothing\\here=1\n";
    }
    Session* w = open();
    App* app = w->app();
    EXPECT_EQ(app->nb->currentWidget(), app->tdash);
    // Off every screen: the size alone, on the first screen.
    const QRect g = w->window()->geometry();
    EXPECT_EQ(g.size(), QSize(1200, 760));
    EXPECT_LT(g.left(), 9000);
    auto* book = app->tab<BookingsTab>();
    EXPECT_EQ(book->filter_month->currentText(), "Tutti");
    EXPECT_EQ(book->filter_year->text(), QString::number(today().year));
    close();
    // Written afresh, private, on the next close.
    EXPECT_EQ(mode_of(state), 0600u);
}

TEST(RememberedGeometry, OnAScreenAsItWasElseItsSizeOnTheFirst) {
    const QList<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    struct Case {
        QRect saved;
        QRect want;
    };
    const Case cases[] = {
        {QRect(100, 80, 1380, 860), QRect(100, 80, 1380, 860)},
        {QRect(2000, 100, 1200, 800), QRect(2000, 100, 1200, 800)},  // on the second screen
        {QRect(1800, 50, 1380, 860), QRect(1800, 50, 1380, 860)},    // its top still reachable
        {QRect(5000, 100, 1380, 860), QRect(270, 110, 1380, 860)},   // screen gone
        {QRect(100, -500, 1380, 860), QRect(270, 110, 1380, 860)},   // title bar above the top
        {QRect(100, 1075, 1380, 860), QRect(270, 110, 1380, 860)},   // only its top edge shows
        {QRect(-1370, 10, 1380, 860), QRect(270, 110, 1380, 860)},   // 10 pixels on screen
        {QRect(0, 0, 2400, 1400), QRect(0, 0, 2400, 1400)},          // larger than the screen
    };
    for (const Case& c : cases)
        EXPECT_EQ(remembered_geometry(c.saved, screens), c.want) << c.saved.x();
    EXPECT_EQ(remembered_geometry(std::nullopt, screens), std::nullopt);
    EXPECT_EQ(remembered_geometry(QRect(), screens), std::nullopt);
    // Larger than the screen it must move to: its top left stays on it.
    EXPECT_EQ(remembered_geometry(QRect(9000, 0, 2400, 1400), screens), QRect(0, 0, 2400, 1400));
}

}  // namespace
}  // namespace rr
