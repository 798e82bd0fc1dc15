// The window shown before its data: every tab says "Caricamento…" and the
// window takes no input until the first snapshot, loaded off the window's
// thread, lands; then the tabs fill in with the choices the user left.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QTabWidget>
#include <QTest>
#include <fstream>
#include <random>

#include "app/app.h"
#include "app/session.h"
#include "app/window_state.h"
#include "store/store.h"
#include "support/temp_dir.h"
#include "ui/frame/dialogs.h"
#include "ui/models/booking_table_model.h"
#include "ui/tabs/bookings_tab.h"
#include "ui/tabs/dashboard_tab.h"

namespace rr {
namespace {

namespace fs = std::filesystem;
constexpr long EXT4 = 0xEF53;

std::string contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

QList<QLabel*> loading_notes(QMainWindow* w) {
    return w->findChildren<QLabel*>(QStringLiteral("loading_note"));
}

class FirstLoad : public ::testing::Test {
  protected:
    void SetUp() override {
        dialogs::clear_shown();
        {
            Store s(file);
            s.run("INSERT INTO properties (name) VALUES ('Casa Blu')");
            s.run("INSERT INTO properties (name) VALUES ('Villa Verde')");
            s.run(
                "INSERT INTO bookings (property_id, platform, guest, checkin, checkout, gross) "
                "VALUES (1, 'Airbnb', 'Rossi', '2024-03-02', '2024-03-05', 100), "
                "(2, 'Airbnb', 'Verdi', '2024-03-10', '2024-03-12', 100)");
        }
        // The state a previous run left: the bookings tab, one apartment.
        Session before(file, StartEnv{Date{2025, 4, 7}, EXT4});
        ASSERT_TRUE(before.open());
        before.window()->setGeometry(QRect(30, 40, 1200, 760));
        App* app = before.app();
        app->nb->setCurrentWidget(app->tbook);
        auto* book = app->tab<BookingsTab>();
        book->filter_year->setText("2024");
        const int i = book->filter_prop->findText("Villa Verde");
        ASSERT_GE(i, 0);
        book->filter_prop->setCurrentIndex(i);
        emit book->filter_prop->activated(i);
    }
    void TearDown() override { dialogs::clear_shown(); }

    test::TempDir dir;
    fs::path file = dir / "rorora_rovorez.db";
    fs::path state = window_state_file(file);
};

TEST_F(FirstLoad, TheWindowIsPlacedAndSaysLoadingThenFillsInWithTheKeptChoices) {
    ASSERT_TRUE(fs::exists(state));
    Session w(file, StartEnv{Date{2025, 4, 7}, EXT4});
    ASSERT_TRUE(w.open(App::FirstLoad::later));
    App* app = w.app();
    // Placed before it is shown, with the tab the user left on screen.
    EXPECT_EQ(w.window()->geometry(), QRect(30, 40, 1200, 760));
    EXPECT_EQ(app->nb->currentWidget(), app->tbook);
    w.window()->show();

    EXPECT_TRUE(app->loading());
    EXPECT_EQ(app->snapshot_loads(), 0);
    const std::vector<Tab*> tabs = app->all_tabs();
    EXPECT_EQ(loading_notes(w.window()).size(), static_cast<qsizetype>(tabs.size()));
    for (QLabel* note : loading_notes(w.window()))
        EXPECT_EQ(note->text(), QString::fromUtf8(LOADING_TEXT));
    for (Tab* t : tabs) EXPECT_TRUE(t->isHidden()) << t->title().toStdString();
    auto* book = app->tab<BookingsTab>();
    EXPECT_FALSE(book->isVisible());
    // No input yet: the pages, the keyboard commands, the menu's entries.
    EXPECT_FALSE(w.window()->centralWidget()->isEnabled());
    EXPECT_FALSE(app->refresh_action->isEnabled());
    EXPECT_FALSE(app->copy_action->isEnabled());
    EXPECT_FALSE(app->restore_action->isEnabled());
    EXPECT_TRUE(app->quit_action->isEnabled());

    ASSERT_TRUE(w.wait_first_load());
    EXPECT_FALSE(app->loading());
    EXPECT_EQ(app->snapshot_loads(), 1);
    EXPECT_TRUE(loading_notes(w.window()).isEmpty());
    EXPECT_TRUE(w.window()->centralWidget()->isEnabled());
    EXPECT_TRUE(app->refresh_action->isEnabled());
    EXPECT_TRUE(app->copy_action->isEnabled());
    EXPECT_TRUE(book->isVisible());
    // The choice kept is put back before the tab draws: one draw, from it.
    EXPECT_EQ(book->filter_prop->currentText(), "Villa Verde");
    EXPECT_EQ(book->filter_year->text(), "2024");
    EXPECT_EQ(book->draws(), 1);
    BookingTableModel* m = book->list_model();
    ASSERT_EQ(m->rowCount(), 1);
    EXPECT_EQ(m->index(0, 3).data().toString(), "Verdi");
    // The others draw when shown.
    auto* dash = app->tab<DashboardTab>();
    EXPECT_TRUE(dash->stale());
    app->nb->setCurrentWidget(app->tdash);
    EXPECT_FALSE(dash->stale());
    EXPECT_EQ(app->snapshot_loads(), 1);
    EXPECT_TRUE(dialogs::shown().empty());
}

TEST_F(FirstLoad, CommandsWhileLoadingAreOffAndItsKeysWorkOnceLoaded) {
    Session w(file, StartEnv{Date{2025, 4, 7}, EXT4});
    ASSERT_TRUE(w.open(App::FirstLoad::later));
    App* app = w.app();
    w.window()->show();
    ASSERT_TRUE(app->loading());
    // Every keyboard command of the window, as its key would: "Aggiorna",
    // the page steps, Ctrl+N... none acts on data not yet there.
    for (QAction* a : w.window()->actions())
        if (a != app->quit_action) a->trigger();
    EXPECT_EQ(app->snapshot_loads(), 0);
    EXPECT_EQ(app->nb->currentWidget(), app->tbook);
    w.window()->activateWindow();
    ASSERT_TRUE(w.wait_first_load());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window()));
    EXPECT_EQ(app->snapshot_loads(), 1);
    EXPECT_EQ(app->nb->currentWidget(), app->tbook);
    // The same keys now reach their commands.
    QTest::keyClick(w.window(), Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(app->nb->currentWidget(), app->tcal);
    QTest::keyClick(w.window(), Qt::Key_F5);
    EXPECT_EQ(app->snapshot_loads(), 2);
}

TEST_F(FirstLoad, ClosedBeforeTheDataAreInTheKeptStateStaysAsItWas) {
    const std::string kept = contents(state);
    ASSERT_FALSE(kept.empty());
    {
        Session w(file, StartEnv{Date{2025, 4, 7}, EXT4});
        ASSERT_TRUE(w.open(App::FirstLoad::later));
        w.window()->show();
        // Closed at once: the choices on screen are not yet the user's.
    }
    EXPECT_EQ(contents(state), kept);
    EXPECT_TRUE(dialogs::shown().empty());
}

// The window while it loads, at both sizes, for a person to look at:
// written only when RR_SCREENSHOT_DIR names a folder.
TEST_F(FirstLoad, ScreenshotsWhileLoading) {
    const QByteArray out = qgetenv("RR_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "RR_SCREENSHOT_DIR not set";
    Session w(file, StartEnv{Date{2025, 4, 7}, EXT4});
    ASSERT_TRUE(w.open(App::FirstLoad::later));
    w.window()->show();
    for (QSize size : {QSize(1380, 860), QSize(1150, 720)}) {
        w.window()->resize(size);
        ASSERT_TRUE(w.app()->loading());
        const QString name =
            QString::fromUtf8(out) +
            QStringLiteral("/loading_%1x%2.png").arg(size.width()).arg(size.height());
        EXPECT_TRUE(w.window()->grab().save(name)) << name.toStdString();
    }
    EXPECT_TRUE(w.wait_first_load());
}

TEST_F(FirstLoad, APageFirstShownAfterTheLoadIsLaidOutAndDrawnAtOnce) {
    Session w(file, StartEnv{Date{2025, 4, 7}, EXT4});
    ASSERT_TRUE(w.open(App::FirstLoad::later));
    App* app = w.app();
    w.window()->show();
    ASSERT_TRUE(w.wait_first_load());
    // Pages never looked at, the nested one too: no event runs in between.
    for (QWidget* page : {app->tdash, app->trep, app->tlod}) {
        Tab* tab = nullptr;
        for (Tab* t : app->all_tabs())
            if (t->parentWidget() == page) tab = t;
        ASSERT_NE(tab, nullptr);
        EXPECT_TRUE(tab->isHidden()) << tab->title().toStdString();
        bring_forward(tab);
        EXPECT_TRUE(tab->isVisible()) << tab->title().toStdString();
        EXPECT_FALSE(tab->stale()) << tab->title().toStdString();
        EXPECT_EQ(tab->geometry(), page->contentsRect()) << tab->title().toStdString();
    }
    // Shown again later: nothing drawn twice for it.
    auto* dash = app->tab<DashboardTab>();
    const int draws = dash->draws();
    app->nb->setCurrentWidget(app->tbook);
    app->nb->setCurrentWidget(app->tdash);
    EXPECT_EQ(dash->draws(), draws);
    EXPECT_EQ(app->snapshot_loads(), 1);
    EXPECT_TRUE(dialogs::shown().empty());
}

// The window once the data are in, and a page first shown after, for a
// person to look at.
TEST_F(FirstLoad, ScreenshotsOnceLoaded) {
    const QByteArray out = qgetenv("RR_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "RR_SCREENSHOT_DIR not set";
    Session w(file, StartEnv{Date{2025, 4, 7}, EXT4});
    ASSERT_TRUE(w.open(App::FirstLoad::later));
    w.window()->resize(1380, 860);
    w.window()->show();
    ASSERT_TRUE(w.wait_first_load());
    const QString shots = QString::fromUtf8(out);
    EXPECT_TRUE(w.window()->grab().save(shots + QStringLiteral("/loaded_1380x860.png")));
    w.app()->nb->setCurrentWidget(w.app()->tdash);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_TRUE(w.window()->grab().save(shots + QStringLiteral("/loaded_dashboard_1380x860.png")));
}

TEST(FirstLoadFailure, ShowsTheOpenErrorClosesTheWindowAndKeepsTheState) {
    test::TempDir dir;
    const fs::path db = dir / "rorora_rovorez.db";
    {
        Store s(db);
        s.run("INSERT INTO properties (name) VALUES ('Casa Blu')");
        std::vector<Params> rows;
        for (int i = 0; i < 20000; ++i)
            rows.push_back({"Ospite " + std::to_string(i), "2024-03-01", "2024-03-04", 100.0 + i});
        s.run_many(
            "INSERT INTO bookings (property_id, guest, checkin, checkout, gross) VALUES (1, ?, ?, "
            "?, ?)",
            rows);
    }
    const fs::path state = window_state_file(db);
    std::ofstream(state) << "[window]\ntab=Calendario\n";
    const std::string kept = contents(state);
    // Noise where the bookings lie: the file opens, its read fails.
    const auto size = fs::file_size(db);
    std::string noise(8192, '\0');
    std::mt19937 gen(7);
    for (char& c : noise) c = static_cast<char>(gen() & 0xff);
    {
        std::fstream f(db, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(size / 2 / 4096 * 4096));
        f.write(noise.data(), static_cast<std::streamsize>(noise.size()));
    }
    dialogs::clear_shown();
    Session w(db, StartEnv{Date{2025, 4, 7}, EXT4});
    bool told = false;
    w.on_failed = [&] { told = true; };
    ASSERT_TRUE(w.open(App::FirstLoad::later));
    w.window()->show();
    EXPECT_FALSE(w.wait_first_load());
    EXPECT_TRUE(told);
    EXPECT_TRUE(w.first_load_failed());
    EXPECT_EQ(w.window(), nullptr);
    EXPECT_EQ(w.store(), nullptr);
    ASSERT_EQ(dialogs::shown().size(), 1u);
    const dialogs::Shown& d = dialogs::shown()[0];
    EXPECT_EQ(d.kind, "error");
    EXPECT_EQ(d.title, "Varnolt Rorora Rovorez");
    const QString head =
        "Impossibile aprire il database:\n" + QString::fromStdString(db.string()) + "\n\n";
    EXPECT_TRUE(d.text.startsWith(head)) << d.text.toStdString();
    EXPECT_GT(d.text.size(), head.size());
    EXPECT_EQ(contents(state), kept);
    dialogs::clear_shown();
}

}  // namespace
}  // namespace rr
