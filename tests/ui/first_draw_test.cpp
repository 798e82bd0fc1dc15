// The first draw's work done on the loading worker: made once with the
// choices of the moment, handed over with the snapshot it was made from,
// used only while the choices are still those; and selectors that already
// hold the same names are left as they are.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>

#include "app/app.h"
#include "base/clock.h"
#include "model/dashboard_rows.h"
#include "store/store.h"
#include "support/temp_dir.h"
#include "ui/frame/background_task.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/dropdown_fit.h"
#include "ui/frame/tab_host.h"
#include "ui/tabs/bookings_tab.h"
#include "ui/tabs/dashboard_tab.h"
#include "ui/tabs/properties_tab.h"

namespace rr {
namespace {

class FirstDraw : public ::testing::Test {
  protected:
    void SetUp() override {
        dialogs::clear_shown();
        set_clock_local(2024, 6, 15, 10, 0, 0);
        Store s(file);
        s.run("INSERT INTO properties (name) VALUES ('Casa Blu')");
        s.run("INSERT INTO properties (name) VALUES ('Villa Verde')");
        s.run(
            "INSERT INTO bookings (property_id, platform, guest, checkin, checkout, gross) "
            "VALUES (1, 'Airbnb', 'Rossi', '2024-03-02', '2024-03-05', 100), "
            "(2, 'Booking', 'Verdi', '2024-06-10', '2024-06-12', 250), "
            "(1, 'Airbnb', 'Bianchi', '2023-06-01', '2023-06-04', 80)");
    }
    void TearDown() override {
        reset_clock();
        dialogs::clear_shown();
    }

    // The window built and its data loaded on a worker. early: as the
    // program starts, the load under way while the tabs are built (on a small
    // file it is done before they are, and the tabs draw on their own);
    // else the load starts as the tabs are handed over, the work with it.
    App* start(bool early, const std::function<void(App&)>& before_hand_over = {},
               const std::function<void(App&)>& after_hand_over = {},
               const std::function<void(App&)>& on_landing = {}) {
        app_ = new App(*store_, &window_, early ? App::FirstLoad::later : App::FirstLoad::now);
        if (before_hand_over) before_hand_over(*app_);
        int landings = 0;
        auto landed = [&](std::exception_ptr f) {
            ++landings;
            EXPECT_FALSE(f);
            if (on_landing) on_landing(*app_);
        };
        if (early)
            app_->load_first(landed);
        else
            app_->load_in_background(app_, landed);
        if (after_hand_over) after_hand_over(*app_);
        window_.show();
        EXPECT_TRUE(BackgroundTask::wait_idle(20000));
        for (int i = 0; i < 100 && landings == 0; ++i) QApplication::processEvents();
        EXPECT_EQ(landings, 1);
        return app_;
    }

    struct Shown {
        TextRows summary, months;
        QStringList occupancy;
        bool operator==(const Shown&) const = default;
    };
    static Shown shown(DashboardTab& d) {
        return {d.summary_rows(), d.month_rows(), d.occupancy_values()};
    }

    test::TempDir dir;
    std::filesystem::path file = dir / "rorora_rovorez.db";
    std::unique_ptr<Store> store_ = std::make_unique<Store>(file);
    QMainWindow window_;
    App* app_ = nullptr;
};

TEST_F(FirstDraw, TheWorkRunsOffTheWindowThreadOnceAndIsHandedOverOnceForItsSnapshot) {
    const std::thread::id window_thread = std::this_thread::get_id();
    std::atomic<int> made{0};
    std::atomic<bool> off_thread{false};
    int asked = 0;
    std::shared_ptr<const void> got, again, other, elsewhere;
    std::atomic<const Snapshot*> made_from{nullptr};
    start(
        false,
        [&](App& a) {
            a.prepare_first_draw(*a.tab<BookingsTab>(), [&]() -> TabHost::FirstDraw {
                ++asked;
                EXPECT_EQ(std::this_thread::get_id(), window_thread);
                return [&](const Snapshot& snap) {
                    ++made;
                    made_from = &snap;
                    off_thread = std::this_thread::get_id() != window_thread;
                    return std::make_shared<const std::size_t>(snap.bookings.size());
                };
            });
        },
        {},
        [&](App& a) {
            // As the tabs are about to draw from the snapshot that landed.
            const Snapshot* snap = made_from.load();
            ASSERT_TRUE(snap);
            const Snapshot not_it;
            elsewhere = a.take_first_draw(*a.tab<BookingsTab>(), not_it);
            got = a.take_first_draw(*a.tab<BookingsTab>(), *snap);
            again = a.take_first_draw(*a.tab<BookingsTab>(), *snap);
            other = a.take_first_draw(*a.tab<PropertiesTab>(), *snap);
        });
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(made.load(), 1);
    EXPECT_TRUE(off_thread.load());
    ASSERT_TRUE(got);
    EXPECT_EQ(*std::static_pointer_cast<const std::size_t>(got), 3u);
    // Once only, and never for another snapshot or another tab.
    EXPECT_FALSE(elsewhere);
    EXPECT_FALSE(again);
    EXPECT_FALSE(other);
    EXPECT_TRUE(dialogs::shown().empty());
}

TEST_F(FirstDraw, WorkThatFailsOrIsForAnotherSnapshotIsNotHandedOver) {
    App* app = start(false, [](App& a) {
        a.prepare_first_draw(*a.tab<BookingsTab>(), []() -> TabHost::FirstDraw {
            return [](const Snapshot&) -> std::shared_ptr<const void> {
                throw std::runtime_error("guasto");
            };
        });
    });
    const auto snap = app->current();
    ASSERT_TRUE(snap);
    EXPECT_FALSE(app->take_first_draw(*app->tab<BookingsTab>(), *snap));
    // The dashboard's own work was made, but a later snapshot is not its.
    store_->run("UPDATE bookings SET gross = 300 WHERE guest = 'Rossi'");
    const auto next = app->current();
    ASSERT_TRUE(next);
    EXPECT_FALSE(app->take_first_draw(*app->tab<DashboardTab>(), *next));
    EXPECT_TRUE(dialogs::shown().empty());
}

TEST_F(FirstDraw, TheDashboardShowsWhatItsOwnDrawShows) {
    for (bool early : {false, true}) {
        SCOPED_TRACE(early);
        App* app = start(early);
        auto* dash = app->tab<DashboardTab>();
        const Shown first = shown(*dash);
        // Drawn, and what the worker made was taken.
        EXPECT_FALSE(app->take_first_draw(*dash, *app->current()));
        ASSERT_FALSE(first.summary.empty());
        EXPECT_EQ(first.summary.at(1).at(1), "430,00 €");
        dash->refresh_dash();
        EXPECT_EQ(shown(*dash), first);
        delete app;
    }
}

TEST_F(FirstDraw, ChoicesChangedAfterTheHandOverAreDrawnNotTheOnesOfTheWork) {
    App* app = start(false, {}, [](App& a) {
        auto* dash = a.tab<DashboardTab>();
        dash->dperiod_cb->setCurrentIndex(dash->dperiod_cb->findText(PERIOD_YEAR));
        dash->dyear->setText("2023");
    });
    auto* dash = app->tab<DashboardTab>();
    const Shown first = shown(*dash);
    EXPECT_EQ(first.summary.at(0).at(1), "Anno 2023");
    EXPECT_EQ(first.summary.at(1).at(1), "80,00 €");
    dash->refresh_dash();
    EXPECT_EQ(shown(*dash), first);
}

TEST(SetChoices, TheSameChoicesLeaveTheDropDownUntouchedOthersRefillIt) {
    QComboBox cb;
    set_choices(&cb, {"Tutti", "Casa Blu"});
    cb.setCurrentIndex(1);
    QSignalSpy inserted(cb.model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(cb.model(), &QAbstractItemModel::rowsRemoved);
    set_choices(&cb, {"Tutti", "Casa Blu"});
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(cb.currentText(), "Casa Blu");

    // A name gone: refilled, the current one kept shown but not choosable.
    set_choices(&cb, {"Tutti"});
    EXPECT_GT(removed.count(), 0);
    ASSERT_EQ(cb.count(), 2);
    EXPECT_EQ(cb.currentText(), "Casa Blu");
    // The same names again, the vanished one still current: still kept aside.
    set_choices(&cb, {"Tutti"});
    ASSERT_EQ(cb.count(), 2);
    EXPECT_FALSE(qobject_cast<QStandardItemModel*>(cb.model())->item(1)->isEnabled());
    // Back: one choosable entry again.
    set_choices(&cb, {"Tutti", "Casa Blu"});
    ASSERT_EQ(cb.count(), 2);
    EXPECT_TRUE(qobject_cast<QStandardItemModel*>(cb.model())->item(1)->isEnabled());
    EXPECT_EQ(cb.currentIndex(), 1);
}

TEST(SetChoices, AHiddenRowOrAnUnfittedDropDownIsRefilled) {
    QComboBox cb;
    cb.addItem("Tutti");
    cb.addItem("Casa Blu");
    QSignalSpy inserted(cb.model(), &QAbstractItemModel::rowsInserted);
    // Never fitted yet: filled and fitted once.
    set_choices(&cb, {"Tutti", "Casa Blu"});
    EXPECT_GT(inserted.count(), 0);
    EXPECT_TRUE(dropdown_fitted(&cb));
    inserted.clear();
    qobject_cast<QListView*>(cb.view())->setRowHidden(1, true);
    set_choices(&cb, {"Tutti", "Casa Blu"});
    EXPECT_GT(inserted.count(), 0);
    EXPECT_FALSE(qobject_cast<QListView*>(cb.view())->isRowHidden(1));
}

}  // namespace
}  // namespace rr
