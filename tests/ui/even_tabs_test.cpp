// The notebook's titles at the window's usual and smallest sizes: every tab
// in sight without arrows, the longest titles cut to one common width, the
// short ones whole, the whole title on pointing at a tab.
#include "ui/widgets/even_tabs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <map>

#include "app/app.h"
#include "store/store.h"
#include "support/fixed_clock.h"
#include "support/temp_dir.h"

namespace rr {
namespace {

TEST(EvenTabs, TheLongestGiveWayToOneCommonWidth) {
    struct Case {
        std::vector<int> needs;
        int room;
        std::vector<int> widths;
    };
    const Case cases[] = {
        {{50, 80, 120}, 400, {50, 80, 120}},  // room to spare: all whole
        {{50, 80, 120}, 250, {50, 80, 120}},  // just enough
        {{50, 80, 120}, 230, {50, 80, 100}},  // the longest alone gives way
        {{50, 80, 120}, 200, {50, 75, 75}},   // then the next down to it
        {{50, 80, 120}, 60, {40, 40, 40}},    // never under the least
        {{}, 100, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(even_tab_widths(c.needs, c.room, 40), c.widths) << c.room;
}

TEST(EvenTabs, EveryTabOfTheWindowInSightAndCutEvenly) {
    const test::FixedClock fixed_clock;
    test::TempDir dir;
    test::ScopedEnv env("XDG_CONFIG_HOME", (dir / "config").string());
    Store s(dir / "rr.db");
    QMainWindow window;
    auto* app = new App(s, &window);
    auto* bar = app->nb->findChild<EvenTabBar*>();
    ASSERT_TRUE(bar);
    ASSERT_EQ(app->nb->count(), 12);
    window.show();
    std::map<int, int> cut_at;
    // The smallest size twice: after growing and shrinking again the titles
    // are laid out for the width of the moment.
    for (QSize size : {QSize(1150, 720), QSize(1380, 860), QSize(1150, 720)}) {
        window.resize(size);
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        const std::string where = std::to_string(size.width());
        EXPECT_FALSE(app->nb->usesScrollButtons());
        int cut = 0, common = -1, widest_whole = 0;
        for (int t = 0; t < bar->count(); ++t) {
            const QRect r = bar->tabRect(t);
            EXPECT_GE(r.left(), 0) << where;
            EXPECT_LE(bar->mapTo(app->nb, r.topRight()).x(), app->nb->width()) << where << " " << t;
            EXPECT_EQ(bar->tabToolTip(t), bar->tabText(t));
            if (r.width() < bar->natural_width(t)) {
                ++cut;
                if (common < 0) common = r.width();
                EXPECT_NEAR(r.width(), common, 1) << where << " " << bar->tabText(t).toStdString();
            } else {
                widest_whole = std::max(widest_whole, r.width());
            }
        }
        if (cut > 0) {
            EXPECT_LE(widest_whole, common + 1) << where;
            // Some letters of every cut title stay.
            EXPECT_GE(common, bar->fontMetrics().horizontalAdvance(QStringLiteral("Prenota")));
        }
        cut_at[size.width()] = cut;
    }
    EXPECT_LT(cut_at[1380], cut_at[1150]);
}

}  // namespace
}  // namespace rr
