// The first load starts before the window's tabs are built. Whatever the
// event loop does meanwhile (a tab's constructor may run it), the snapshot
// reaches the tabs only once they exist and the window hands them over,
// and then from the event loop, as a load that lands later does.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <exception>

#include "app/app.h"
#include "store/store.h"
#include "support/temp_dir.h"
#include "ui/frame/background_task.h"
#include "ui/frame/dialogs.h"
#include "ui/tabs/dashboard_tab.h"

namespace rr {
namespace {

TEST(EarlyLoad, ALoadInBeforeTheTabsAreHandedOverWaitsForThem) {
    dialogs::clear_shown();
    test::TempDir dir;
    const auto file = dir / "rorora_rovorez.db";
    {
        Store s(file);
        s.run("INSERT INTO properties (name) VALUES ('Casa Blu')");
        s.run(
            "INSERT INTO bookings (property_id, platform, guest, checkin, checkout, gross) "
            "VALUES (1, 'Airbnb', 'Rossi', '2024-03-02', '2024-03-05', 100)");
    }
    Store store(file);
    QMainWindow window;
    auto* app = new App(store, &window, App::FirstLoad::later);  // owned by the window
    // The load ends while nothing has asked for it yet.
    ASSERT_TRUE(BackgroundTask::wait_idle(20000));
    QApplication::processEvents();
    EXPECT_EQ(app->snapshot_loads(), 0);
    EXPECT_FALSE(app->loading());
    EXPECT_FALSE(app->tab<DashboardTab>()->isHidden());

    int landings = 0;
    std::exception_ptr failure;
    app->load_first([&](std::exception_ptr f) {
        ++landings;
        failure = f;
    });
    // Handed over: the tabs say so first, the data come from the event loop.
    EXPECT_TRUE(app->loading());
    EXPECT_EQ(landings, 0);
    EXPECT_EQ(app->snapshot_loads(), 0);
    EXPECT_FALSE(window.findChildren<QLabel*>(QStringLiteral("loading_note")).isEmpty());
    for (int i = 0; i < 100 && landings == 0; ++i) QApplication::processEvents();
    ASSERT_EQ(landings, 1);
    EXPECT_FALSE(failure);
    EXPECT_FALSE(app->loading());
    EXPECT_EQ(app->snapshot_loads(), 1);
    EXPECT_TRUE(window.findChildren<QLabel*>(QStringLiteral("loading_note")).isEmpty());
    EXPECT_FALSE(app->tab<DashboardTab>()->isHidden());
    ASSERT_TRUE(app->current());
    EXPECT_EQ(app->current()->bookings.size(), 1u);
    // The one load: nothing was read twice.
    EXPECT_EQ(app->snapshot_loads(), 1);
    EXPECT_TRUE(dialogs::shown().empty());
}

}  // namespace
}  // namespace rr
