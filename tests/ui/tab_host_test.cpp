// The window's one snapshot: when it is reused, when it is loaded again,
// which tabs draw at a refresh, and how a failed read is reported.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "base/dates.h"
#include "store/store.h"
#include "support/fixed_clock.h"
#include "support/temp_dir.h"
#include "ui/frame/dialogs.h"
#include "ui/models/booking_table_model.h"
#include "ui/models/property_table_model.h"
#include "ui/tabs/bookings_tab.h"
#include "ui/tabs/properties_tab.h"

namespace rr {
namespace {

using Ids = std::vector<std::int64_t>;

class TabHostTest : public ::testing::Test {
  protected:
    test::FixedClock fixed_clock;
    test::TempDir dir;
    std::unique_ptr<Store> s = std::make_unique<Store>(dir / "db.sqlite");
    // Another program on the same file, such as a scheduled import.
    std::unique_ptr<Store> other;
    std::unique_ptr<QMainWindow> win = std::make_unique<QMainWindow>();
    App* app = nullptr;  // owned by the window
    BookingsTab* tab = nullptr;
    const std::string year = std::to_string(today().year);

    void SetUp() override {
        s->run("INSERT INTO properties (name) VALUES ('Casa Blu')");
        book(*s, "Rossi");
        app = new App(*s, win.get());
        tab = app->tab<BookingsTab>();
        other = std::make_unique<Store>(dir / "db.sqlite");
    }
    void TearDown() override {
        win.reset();
        other.reset();
    }

    std::int64_t book(Store& st, const std::string& guest) {
        st.run(
            "INSERT INTO bookings (property_id, guest, checkin, checkout, gross) VALUES (1, ?, ?, "
            "?, 100)",
            {guest, year + "-03-01", year + "-03-04"});
        return st.last_insert_id();
    }
    Ids shown_ids() {
        Ids ids;
        BookingTableModel* m = tab->list_model();
        for (int r = 0; r < m->rowCount(); ++r) ids.push_back(m->id_at(r));
        return ids;
    }
    void choose_month(const char* month) {
        tab->filter_month->setCurrentText(month);
        emit tab->filter_month->activated(tab->filter_month->currentIndex());
    }
    void show_window_on(QWidget* frame) {
        win->show();
        app->nb->setCurrentWidget(frame);
        QApplication::processEvents();
    }
};

TEST_F(TabHostTest, FilterChangeWithUnchangedDataReusesTheSnapshot) {
    tab->refresh_bookings();
    const auto loads = app->snapshot_loads();
    const auto held = app->current();
    choose_month("3");
    choose_month("Tutti");
    tab->sort_booking_column("guest");
    tab->change_booking_month(1);
    tab->refresh_button->click();
    EXPECT_EQ(app->snapshot_loads(), loads);
    EXPECT_EQ(app->current(), held);
}

TEST_F(TabHostTest, BookingOfAnotherConnectionAppearsAtTheNextFilterChange) {
    tab->refresh_bookings();
    const Ids before = shown_ids();
    const auto loads = app->snapshot_loads();
    const std::int64_t id = book(*other, "Importato");
    choose_month("3");
    EXPECT_EQ(app->snapshot_loads(), loads + 1);
    Ids want{id};
    want.insert(want.end(), before.begin(), before.end());
    EXPECT_EQ(shown_ids(), want);
    // A heading click and a month step see the next one too.
    const std::int64_t second = book(*other, "Secondo");
    tab->sort_booking_column("id");
    EXPECT_EQ(shown_ids().back(), second);
    book(*other, "Terzo");
    tab->change_booking_month(1);
    EXPECT_EQ(app->snapshot_loads(), loads + 3);
}

TEST_F(TabHostTest, OwnWriteIsSeenAtTheNextFilterChange) {
    tab->refresh_bookings();
    const auto loads = app->snapshot_loads();
    s->run("UPDATE bookings SET guest = 'Cambiato'");
    tab->refresh_button->click();
    EXPECT_EQ(app->snapshot_loads(), loads + 1);
    EXPECT_EQ(tab->list_model()->booking_at(0)->guest, "Cambiato");
}

TEST_F(TabHostTest, OldSnapshotIsReleasedEverywhereBeforeTheNextLoad) {
    std::weak_ptr<const Snapshot> first = app->current();
    tab->refresh_bookings();
    app->tab<PropertiesTab>()->table_model();
    book(*other, "Nuovo");
    tab->refresh_bookings();
    EXPECT_TRUE(first.expired());
    app->refresh();
    for (int i = 0; i < 3; ++i) {
        book(*s, "Altro");
        choose_month(i % 2 ? "3" : "Tutti");
    }
    EXPECT_EQ(app->overlapping_loads(), 0);
}

TEST_F(TabHostTest, HiddenTabIsMarkedStaleAtARefreshAndDrawsWhenShown) {
    auto* props = app->tab<PropertiesTab>();
    show_window_on(app->tprop);
    ASSERT_TRUE(props->isVisible());
    ASSERT_FALSE(tab->isVisible());
    tab->refresh_bookings();
    const int book_draws = tab->draws(), prop_draws = props->draws();

    const std::int64_t id = book(*s, "Nuovo");
    app->refresh();
    EXPECT_EQ(props->draws(), prop_draws + 1) << "the shown tab draws at once";
    EXPECT_EQ(tab->draws(), book_draws) << "the hidden one does not";
    EXPECT_TRUE(tab->stale());

    app->nb->setCurrentWidget(app->tbook);
    QApplication::processEvents();
    EXPECT_EQ(tab->draws(), book_draws + 1);
    EXPECT_FALSE(tab->stale());
    EXPECT_EQ(shown_ids().front(), id);
    EXPECT_EQ(tab->draws(), book_draws + 1) << "reading a drawn tab draws nothing";
}

TEST_F(TabHostTest, ReadingAStaleTabDrawsItAtOnce) {
    show_window_on(app->tprop);
    const std::int64_t id = book(*s, "Nuovo");
    app->refresh();
    ASSERT_TRUE(tab->stale());
    const int draws = tab->draws();
    EXPECT_EQ(shown_ids().front(), id);
    EXPECT_EQ(tab->draws(), draws + 1);
}

TEST_F(TabHostTest, SelectorsAreRefilledAtEveryRefreshEvenOfHiddenTabs) {
    show_window_on(app->tprop);
    s->run("INSERT INTO properties (name) VALUES ('Casa Verde')");
    app->refresh();
    EXPECT_TRUE(tab->stale());
    EXPECT_EQ(tab->filter_prop->count(), 3);
    EXPECT_EQ(tab->bcombo->count(), 2);
}

TEST_F(TabHostTest, ActivatedWindowRedrawsTheShownTabOnlyWhenTheDataChanged) {
    show_window_on(app->tbook);
    tab->refresh_bookings();
    const int draws = tab->draws();
    const auto loads = app->snapshot_loads();
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(win.get(), &activate);
    EXPECT_EQ(tab->draws(), draws);
    EXPECT_EQ(app->snapshot_loads(), loads);

    const std::int64_t id = book(*other, "Importato");
    QApplication::sendEvent(win.get(), &activate);
    EXPECT_EQ(tab->draws(), draws + 1);
    EXPECT_EQ(app->snapshot_loads(), loads + 1);
    EXPECT_EQ(shown_ids().front(), id);
    EXPECT_TRUE(app->tab<PropertiesTab>()->stale());
}

// Every way the bookings tab reads the store, failing after the start.
TEST_F(TabHostTest, FailedReadAfterStartShowsTheTabsTitleAndKeepsTheWindow) {
    struct Trigger {
        const char* what;
        std::function<void(BookingsTab*)> fire;
    };
    const Trigger triggers[] = {
        {"filter change",
         [](BookingsTab* t) { emit t->filter_prop->activated(t->filter_prop->currentIndex()); }},
        {"month step", [](BookingsTab* t) { t->next_button->click(); }},
        {"heading click",
         [](BookingsTab* t) { emit t->list->horizontalHeader()->sectionClicked(3); }},
        {"Aggiorna elenco", [](BookingsTab* t) { t->refresh_button->click(); }},
    };
    tab->refresh_bookings();
    tab->e_guest->setText("scritto a mano");
    for (const Trigger& t : triggers) {
        dialogs::clear_shown();
        other->run("ALTER TABLE expenses RENAME TO expenses_away");
        t.fire(tab);
        ASSERT_EQ(dialogs::shown().size(), 1u) << t.what;
        EXPECT_EQ(dialogs::shown()[0].kind, "error") << t.what;
        EXPECT_EQ(dialogs::shown()[0].title, "Prenotazioni / Incassi") << t.what;
        EXPECT_TRUE(dialogs::shown()[0].text.contains("expenses")) << t.what;
        EXPECT_EQ(tab->e_guest->text(), "scritto a mano") << t.what;

        // Mended by the other program: the window goes on as before.
        other->run("ALTER TABLE expenses_away RENAME TO expenses");
        dialogs::clear_shown();
        t.fire(tab);
        EXPECT_TRUE(dialogs::shown().empty()) << t.what;
        tab->filter_month->setCurrentText("Tutti");
        tab->filter_year->setText(QString::fromStdString(year));
        tab->refresh_bookings();
        EXPECT_EQ(tab->list_model()->rowCount(), 1) << t.what;
    }
    EXPECT_EQ(app->overlapping_loads(), 0);
}

TEST_F(TabHostTest, FailedReadWhenAHiddenTabIsShownNamesThatTab) {
    show_window_on(app->tbook);
    other->run("ALTER TABLE expenses RENAME TO expenses_away");
    app->nb->setCurrentWidget(app->tprop);
    QApplication::processEvents();
    ASSERT_EQ(dialogs::shown().size(), 1u);
    EXPECT_EQ(dialogs::shown()[0].title, "Immobili");
    EXPECT_TRUE(app->tab<PropertiesTab>()->stale());

    // Coming back to the window does not repeat the box: the next operation
    // reports the failure, if it lasts.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(win.get(), &activate);
    EXPECT_EQ(dialogs::shown().size(), 1u);
}

TEST_F(TabHostTest, FailedRefreshAfterAWriteKeepsTheFormAndReportsIt) {
    tab->filter_year->setText(QString::fromStdString(year));
    other->run("ALTER TABLE expenses RENAME TO expenses_away");
    tab->bcombo->setCurrentText("Casa Blu");
    tab->e_guest->setText("Verdi");
    tab->e_checkin->setText("2024-05-01");
    tab->e_checkout->setText("2024-05-03");
    tab->add_button->click();
    ASSERT_EQ(dialogs::shown().size(), 1u);
    EXPECT_EQ(dialogs::shown()[0].kind, "error");
    EXPECT_EQ(dialogs::shown()[0].title, "Prenotazioni");
    EXPECT_EQ(tab->e_guest->text(), "Verdi") << "the form is not cleared after a failed refresh";
}

// A full disk while saving: the error box reads Italian first, with
// SQLite's reason after it, and the form keeps what was typed.
TEST_F(TabHostTest, FullDiskWhileSavingShowsTheItalianText) {
    const auto pages = s->one("PRAGMA page_count")->at(0).as_int();
    s->run("PRAGMA max_page_count = " + std::to_string(pages));
    tab->bcombo->setCurrentText("Casa Blu");
    const QString guest(30000, QLatin1Char('V'));
    tab->e_guest->setText(guest);
    tab->e_checkin->setText("2024-05-01");
    tab->e_checkout->setText("2024-05-03");
    tab->add_button->click();
    ASSERT_EQ(dialogs::shown().size(), 1u);
    EXPECT_EQ(dialogs::shown()[0].kind, "error");
    EXPECT_EQ(dialogs::shown()[0].title, "Prenotazioni");
    EXPECT_TRUE(dialogs::shown()[0].text.contains(QString::fromUtf8(
        "Il disco è pieno: impossibile scrivere nel database. (database or disk is full)")))
        << dialogs::shown()[0].text.toStdString();
    EXPECT_EQ(tab->e_guest->text(), guest);
}

// The database file restored from a copy while the window is open: the
// window notices at its next refresh, opens the file now at the path, and
// says so in the status bar.
class ReplacedDatabase : public TabHostTest {
  protected:
    void SetUp() override {
        TabHostTest::SetUp();
        other.reset();
        {
            Store copy(dir / "copia.sqlite");
            copy.run("INSERT INTO properties (name) VALUES ('Casa Blu')");
            book(copy, "Dalla copia");
        }
        tab->filter_year->setText(QString::fromStdString(year));
        tab->refresh_bookings();
        ASSERT_EQ(guests(), std::vector<std::string>{"Rossi"});
        std::filesystem::rename(dir / "copia.sqlite", dir / "db.sqlite");
    }
    std::vector<std::string> guests() {
        std::vector<std::string> out;
        const auto snap = app->current();
        for (const auto& b : snap->bookings) out.push_back(b.guest);
        return out;
    }
    QString status() { return win->statusBar()->currentMessage(); }
};

TEST_F(ReplacedDatabase, RefreshReopensTheFileAndSaysSo) {
    tab->refresh_button->click();
    EXPECT_TRUE(dialogs::shown().empty());
    EXPECT_EQ(status(), QString::fromUtf8("Il file del database è stato sostituito: riaperto."));
    EXPECT_EQ(guests(), std::vector<std::string>{"Dalla copia"});
    ASSERT_EQ(tab->list_model()->rowCount(), 1);
    EXPECT_EQ(s->reopen_count(), 1);
}

TEST_F(ReplacedDatabase, ComingBackToTheWindowShowsTheRestoredFile) {
    show_window_on(app->tbook);
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(win.get(), &activate);
    EXPECT_EQ(status(), QString::fromUtf8("Il file del database è stato sostituito: riaperto."));
    EXPECT_EQ(guests(), std::vector<std::string>{"Dalla copia"});
}

TEST_F(ReplacedDatabase, ASaveGoesIntoTheFileAtThePath) {
    tab->bcombo->setCurrentText("Casa Blu");
    tab->e_guest->setText("Verdi");
    tab->e_checkin->setText(QString::fromStdString(year + "-05-01"));
    tab->e_checkout->setText(QString::fromStdString(year + "-05-03"));
    tab->add_button->click();
    EXPECT_EQ(status(), QString::fromUtf8("Il file del database è stato sostituito: riaperto."));
    Store at_path(dir / "db.sqlite");
    std::vector<std::string> stored;
    for (const Row& r : at_path.all("SELECT guest FROM bookings ORDER BY id"))
        stored.push_back(std::string(r.at(0).text()));
    EXPECT_EQ(stored, (std::vector<std::string>{"Dalla copia", "Verdi"}));
}

}  // namespace
}  // namespace rr
