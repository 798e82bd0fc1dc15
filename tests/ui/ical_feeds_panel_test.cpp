// The "Calendari iCal" section of the "Altri Channel Manager" page: adding
// and removing feeds through the dialog layer, "Aggiorna ora" against a real
// server, and the quiet read of the start-up run.
#include "ui/pages/ical_feeds_panel.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>

#include "app/app.h"
#include "base/dates.h"
#include "channels/config.h"
#include "net/fake_server.h"
#include "support/fixed_clock.h"
#include "tab_fixture.h"
#include "ui/frame/background_task.h"
#include "ui/pages/channel_manager_tab.h"

namespace rr {
namespace {

using test::Answer;
using test::FakeServer;

bool wait_until(const std::function<bool()>& cond, int ms = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!cond() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return cond();
}

std::string calendar(const std::string& uid, int from, int to) {
    auto day = [](int n) {
        Date d = add_days(today(), n);
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year, d.month, d.day);
        return std::string(buf);
    };
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:" + uid +
           "\r\nDTSTART;VALUE=DATE:" + day(from) + "\r\nDTEND;VALUE=DATE:" + day(to) +
           "\r\nSUMMARY:CLOSED - Not available\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

class IcalPanelTest : public test::TabFixture {
  protected:
    FakeServer server;
    std::unique_ptr<IcalFeedsPanel> panel_;

    ~IcalPanelTest() override {
        panel_.reset();
        wait_until([] { return BackgroundTask::workers() == 0; });
    }
    IcalFeedsPanel* panel() {
        if (!panel_) {
            panel_ = std::make_unique<IcalFeedsPanel>(ctx, nullptr);
            ctx.reload();
        }
        return panel_.get();
    }
    const dialogs::Shown& last_shown() {
        static dialogs::Shown none;
        return dialogs::shown().empty() ? none : dialogs::shown().back();
    }
    void type(const std::string& apartment, const std::string& name, const std::string& url) {
        panel()->apartment->setCurrentText(QString::fromStdString(apartment));
        panel()->name->setText(QString::fromStdString(name));
        panel()->address->setText(QString::fromStdString(url));
    }
    QString cell(int row, int col) { return panel()->table->item(row, col)->text(); }
};

TEST_F(IcalPanelTest, AddingAndRemovingFeeds) {
    insert_property("Mare");
    insert_property("Monti");
    EXPECT_EQ(panel()->title(), "Calendari iCal");
    EXPECT_EQ(panel()->apartment->count(), 2);

    type("Mare", "Airbnb", "http://www.airbnb.it/calendar/ical/1.ics");
    panel()->add_button->click();
    EXPECT_EQ(last_shown().kind, "warning");
    EXPECT_EQ(last_shown().title, "Calendari iCal");
    EXPECT_EQ(last_shown().text, "Indirizzo del calendario non valido: usa https://");
    EXPECT_EQ(panel()->table->rowCount(), 0);

    // Added, then read at once.
    server.answer("/calendar/ical/1.ics", Answer{200, calendar("a1@airbnb.com", 3, 9)});
    const std::string address = server.base() + "/calendar/ical/1.ics?s=segreto";
    type("Mare", "Airbnb", address);
    panel()->add_button->click();
    ASSERT_EQ(panel()->table->rowCount(), 1);
    EXPECT_EQ(cell(0, 0), "Mare");
    EXPECT_EQ(cell(0, 1), "Airbnb");
    EXPECT_EQ(cell(0, 2), QString::fromStdString(server.base() + "/calendar/ical/1.ics?…"))
        << "the token is not shown";
    EXPECT_TRUE(panel()->address->text().isEmpty());
    ASSERT_NE(panel()->task(), nullptr);
    ASSERT_TRUE(wait_until([&] { return panel()->task() == nullptr; }));
    EXPECT_EQ(last_shown().kind, "information");
    EXPECT_TRUE(last_shown().text.endsWith("Eventi importati: 1"))
        << last_shown().text.toStdString();
    EXPECT_NE(cell(0, 3), "Mai");
    EXPECT_EQ(store.one("SELECT count(*) FROM bookings")->at(0).as_int(), 1);

    type("Mare", "Di nuovo", address);
    panel()->add_button->click();
    EXPECT_EQ(last_shown().text, "Questo calendario è già salvato per Mare.");
    EXPECT_EQ(panel()->table->rowCount(), 1);

    // Removing: nothing chosen, then asked, "No", then "Sì".
    dialogs::clear_shown();
    panel()->table->setCurrentCell(-1, -1);
    panel()->remove_button->click();
    EXPECT_EQ(last_shown().text, "Seleziona un calendario.");
    panel()->table->selectRow(0);
    dialogs::queue_answer(false);
    panel()->remove_button->click();
    EXPECT_EQ(last_shown().kind, "question");
    EXPECT_EQ(last_shown().title, "Calendari iCal");
    EXPECT_EQ(last_shown().text,
              "Rimuovere il calendario Airbnb di Mare?\n\nLe prenotazioni già importate restano.");
    EXPECT_EQ(panel()->table->rowCount(), 1);
    dialogs::queue_answer(true);
    panel()->remove_button->click();
    EXPECT_EQ(panel()->table->rowCount(), 0);
    EXPECT_TRUE(ical_feeds(store).empty());

    panel()->read_button->click();
    EXPECT_EQ(last_shown().kind, "information");
    EXPECT_EQ(last_shown().text, "Nessun calendario iCal salvato.");
}

TEST_F(IcalPanelTest, ReadNowReadsEveryFeedOffTheInterfaceThreadAndTellsEachOutcome) {
    const std::int64_t mare = insert_property("Mare");
    // The second feed's own server, so its answer can be held later on.
    FakeServer late;
    server.answer("/booking.ics", Answer{200, calendar("b1@booking.com", 3, 9)});
    ical_feed_add(store, "Mare", server.base() + "/booking.ics", "Booking.com");
    ical_feed_add(store, "Mare", late.base() + "/manca.ics", "Vrbo");
    int refreshes = ctx.refreshes;
    panel()->read_button->click();
    ASSERT_NE(panel()->task(), nullptr);
    ASSERT_NE(panel()->task()->dialog(), nullptr);
    EXPECT_EQ(panel()->task()->dialog()->windowTitle(), "Calendari iCal");
    EXPECT_FALSE(panel()->read_button->isEnabled());
    ASSERT_TRUE(wait_until([&] { return panel()->task() == nullptr; }));
    EXPECT_TRUE(panel()->read_button->isEnabled());
    EXPECT_EQ(last_shown().kind, "error");
    EXPECT_EQ(last_shown().title, "Calendari iCal");
    EXPECT_TRUE(last_shown().text.startsWith("Calendario Vrbo (Mare):\nHTTP 404"))
        << last_shown().text.toStdString();
    EXPECT_TRUE(
        last_shown().text.endsWith("\n\nCalendario Booking.com (Mare):\nEventi importati: 1"))
        << last_shown().text.toStdString();
    EXPECT_GT(ctx.refreshes, refreshes);
    auto row = store.one("SELECT property_id, guest, gross FROM bookings");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->at(0).as_int(), mare);
    EXPECT_EQ(row->at(1).text(), "Blocco iCal");
    // The table shows when each was read.
    ASSERT_EQ(panel()->table->rowCount(), 2);
    EXPECT_NE(cell(0, 3), "Mai");
    EXPECT_EQ(cell(1, 3), "Mai");

    // All read: one information box.
    late.answer("/manca.ics", Answer{200, calendar("v1@vrbo.com", 20, 22)});
    panel()->read_button->click();
    ASSERT_TRUE(wait_until([&] { return panel()->task() == nullptr; }));
    EXPECT_EQ(last_shown().kind, "information");
    EXPECT_EQ(last_shown().text,
              "Calendario Booking.com (Mare):\nEventi importati: 0\nRighe saltate: 1 (già "
              "importate: 1)\n\n"
              "Calendario Vrbo (Mare):\nEventi importati: 1");

    // "Annulla" while the second answer is on its way: the first feed's
    // events stay and the window shows them; the second writes nothing.
    server.answer("/booking.ics", Answer{200, calendar("b2@booking.com", 30, 31)});
    Answer held{200, calendar("v2@vrbo.com", 40, 41)};
    held.held = true;
    late.answer("/manca.ics", held);
    refreshes = ctx.refreshes;
    panel()->read_button->click();
    ASSERT_TRUE(wait_until([&] {
        return store.one("SELECT 1 FROM bookings WHERE external_id = 'b2@booking.com'").has_value();
    }));
    ASSERT_TRUE(wait_until([&] { return late.held() == 1; }));
    ASSERT_NE(panel()->task(), nullptr);
    panel()->task()->cancel();
    ASSERT_TRUE(wait_until([&] { return panel()->task() == nullptr; }));
    EXPECT_GT(ctx.refreshes, refreshes);
    EXPECT_FALSE(store.one("SELECT 1 FROM bookings WHERE external_id = 'v2@vrbo.com'"));
    auto log = channel_log_entries(store, "iCal", 1);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].message, "Operazione annullata dall'utente.");
}

// "Aggiorna ora" with a feed selected reads that one alone; with none
// selected, every one.
TEST_F(IcalPanelTest, ReadNowReadsTheSelectedFeedElseEveryOne) {
    insert_property("Mare");
    server.answer("/a.ics", Answer{200, calendar("a1@airbnb.com", 3, 5)});
    server.answer("/b.ics", Answer{200, calendar("b1@booking.com", 8, 9)});
    ical_feed_add(store, "Mare", server.base() + "/a.ics", "Airbnb");
    ical_feed_add(store, "Mare", server.base() + "/b.ics", "Booking.com");
    panel();
    ASSERT_EQ(panel()->table->rowCount(), 2);
    panel()->table->selectRow(1);
    const std::string chosen = panel()->table->item(1, 1)->text().toStdString();
    panel()->read_button->click();
    ASSERT_TRUE(wait_until([&] { return panel()->task() == nullptr; }));
    EXPECT_EQ(last_shown().text,
              QString::fromStdString("Calendario " + chosen + " (Mare):\nEventi importati: 1"));
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(cell(0, 3), "Mai");
    EXPECT_NE(cell(1, 3), "Mai");

    panel()->table->clearSelection();
    panel()->read_button->click();
    ASSERT_TRUE(wait_until([&] { return panel()->task() == nullptr; }));
    EXPECT_EQ(server.requests().size(), 3u);
    EXPECT_NE(cell(0, 3), "Mai");
}

// The main window reads the feeds at start, after the providers, without a
// box.
TEST(IcalStartup, FeedsAreReadQuietlyAtStart) {
    const test::FixedClock fixed_clock;
    test::TempDir dir, config;
    test::ScopedEnv env{"XDG_CONFIG_HOME", config.path().string()};
    dialogs::clear_shown();
    FakeServer server;
    server.answer("/a.ics", Answer{200, calendar("a1@airbnb.com", 2, 5)});
    {
        auto store = std::make_unique<Store>(dir / "rr.db");
        store->run("INSERT INTO properties (name) VALUES ('Casa Blu')");
        ical_feed_add(*store, "Casa Blu", server.base() + "/a.ics", "Airbnb");
        auto window = std::make_unique<QMainWindow>();
        new App(*store, window.get());
        window->show();
        ASSERT_TRUE(wait_until([&] {
            return store->one("SELECT 1 FROM bookings WHERE external_id = 'a1@airbnb.com'")
                       .has_value() &&
                   BackgroundTask::running() == 0;
        }));
        EXPECT_TRUE(dialogs::shown().empty());
        auto log = channel_log_entries(*store, "iCal", 1);
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].message, "Calendario Airbnb (Casa Blu): Eventi importati: 1");
        window.reset();
        wait_until([] { return BackgroundTask::workers() == 0; });
    }
}

}  // namespace
}  // namespace rr
