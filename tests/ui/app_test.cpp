#include <sys/wait.h>

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <cstdio>
#include <fstream>
#include <random>

#include "app/gui_main.h"
#include "app_fixture.h"
#include "base/clock.h"
#include "ui/models/property_table_model.h"
#include "ui/tabs/bookings_tab.h"
#include "ui/tabs/properties_tab.h"

namespace rr {
namespace {

namespace fs = std::filesystem;
using test::AppFixture;

QStringList tab_titles(QTabWidget* nb) {
    QStringList out;
    for (int i = 0; i < nb->count(); ++i) out << nb->tabText(i);
    return out;
}

class AppTest : public AppFixture {
  protected:
    // Every selector that refresh fills; the ones of tabs still to come get
    // a stand-in so that the rules can be checked for all of them.
    void build_missing_selectors() {
        BookingsTab* book = app->tab<BookingsTab>();
        bcombo = book->bcombo;
        auto stand_in = [&](Choices c) {
            auto* cb = new QComboBox(window.get());
            app->add_selector(cb, c);
            return cb;
        };
        dcombo = stand_in(Choices::all_and_names);
        views = {dcombo,
                 stand_in(Choices::all_and_names),
                 pmcombo = stand_in(Choices::all_and_names),
                 rcombo = stand_in(Choices::all_and_names),
                 setcombo = stand_in(Choices::all_and_names),
                 book->filter_prop};
        ecombo = stand_in(Choices::general_and_names);
    }
    const std::vector<QComboBox*>& view_selectors() const { return views; }
    PropertyTableModel* pt() { return app->tab<PropertiesTab>()->table_model(); }

    QComboBox *dcombo = nullptr, *pmcombo = nullptr, *rcombo = nullptr, *setcombo = nullptr,
              *ecombo = nullptr, *bcombo = nullptr;
    std::vector<QComboBox*> views;
};

TEST(OpeningGeometry, TheUsualSizeWithinTheScreenNeverBelowTheLeast) {
    const struct {
        QRect available, want;
    } cases[] = {
        {{0, 0, 1920, 1040}, {270, 90, 1380, 860}},
        {{0, 0, 1380, 860}, {0, 0, 1380, 860}},
        {{0, 0, 1280, 760}, {0, 0, 1280, 760}},
        {{0, 0, 1150, 720}, {0, 0, 1150, 720}},
        {{100, 30, 1366, 738}, {100, 30, 1366, 738}},
        // A screen smaller than the least size: the least, from its corner.
        {{0, 0, 1024, 700}, {0, 0, 1150, 720}},
        {{1920, 0, 2560, 1400}, {1920 + 590, 270, 1380, 860}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(opening_geometry(c.available), c.want) << c.available.width();
}

TEST_F(AppTest, WindowHasTitleSizesHeaderAndTabsInOrder) {
    EXPECT_EQ(window->windowTitle(), "Varnolt Rorora Rovorez 3.0.2");
    // Within the screen: the usual size where it has room.
    EXPECT_EQ(window->geometry(),
              opening_geometry(QGuiApplication::primaryScreen()->availableGeometry()));
    EXPECT_EQ(window->minimumSize(), QSize(1150, 720));
    ASSERT_TRUE(app->nb);
    EXPECT_EQ(tab_titles(app->nb),
              (QStringList{"Dashboard", "Immobili", "Prenotazioni / Incassi", "Calendario", "Spese",
                           "Property Manager", "Report", "Impostazioni", "Contratti proprietari",
                           "Liquidazioni", "Imposta di soggiorno", "Channel Manager"}));
    QWidget* frames[] = {app->tdash,     app->tprop,   app->tbook,    app->tcal,
                         app->texp,      app->tpm,     app->trep,     app->tset,
                         app->tcontract, app->tsettle, app->tcitytax, app->tchannels};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(app->nb->widget(i), frames[i]) << i;
    ASSERT_TRUE(app->channels_nb);
    EXPECT_EQ(tab_titles(app->channels_nb), (QStringList{"Lodgify", "Altri Channel Manager"}));
    EXPECT_EQ(app->channels_nb->widget(0), app->tlod);
    EXPECT_EQ(app->channels_nb->widget(1), app->tchannels_other);

    QStringList labels;
    for (QLabel* l : window->findChildren<QLabel*>()) labels << l->text();
    EXPECT_TRUE(labels.contains("Varnolt Rorora Rovorez 3.0.2"));
    EXPECT_TRUE(
        labels.contains("Dashboard, report e impostazioni separabili per ogni appartamento"));
}

TEST_F(AppTest, EmptyDatabaseShowsOnlyTheFixedChoices) {
    build_missing_selectors();
    app->refresh();
    for (QComboBox* cb : view_selectors()) {
        EXPECT_EQ(choices(cb), QStringList{"Tutti gli appartamenti"});
    }
    EXPECT_EQ(choices(ecombo), QStringList{"Spesa generale"});
    EXPECT_TRUE(choices(bcombo).isEmpty());
    EXPECT_EQ(bcombo->currentText(), "");
    EXPECT_EQ(pt()->rowCount(), 0);
}

TEST_F(AppTest, SelectorsFollowARenameWhileAChosenOldNameStaysShown) {
    build_missing_selectors();
    std::int64_t beta = insert_property("Beta");
    insert_property("Delta");
    insert_property("Carlo");
    app->refresh();
    EXPECT_EQ(choices(dcombo), (QStringList{"Tutti gli appartamenti", "Beta", "Carlo", "Delta"}));
    dcombo->setCurrentText("Beta");
    bcombo->setCurrentText("Beta");
    rcombo->setCurrentText("Delta");
    pmcombo->setCurrentText("Tutti gli appartamenti");
    setcombo->setCurrentIndex(-1);

    store->run("UPDATE properties SET name = 'Alfa' WHERE id = ?", {beta});
    app->refresh();

    const QStringList all{"Tutti gli appartamenti", "Alfa", "Carlo", "Delta"};
    for (QComboBox* cb : view_selectors()) EXPECT_EQ(choices(cb), all);
    EXPECT_EQ(choices(bcombo), (QStringList{"Alfa", "Carlo", "Delta"}));
    EXPECT_EQ(choices(ecombo), (QStringList{"Spesa generale", "Alfa", "Carlo", "Delta"}));
    EXPECT_EQ(dcombo->currentText(), "Beta");
    EXPECT_EQ(bcombo->currentText(), "Beta");
    EXPECT_EQ(rcombo->currentText(), "Delta");
    EXPECT_EQ(pmcombo->currentText(), "Tutti gli appartamenti");
    EXPECT_EQ(setcombo->currentText(), "") << "no choice made, none imposed";
    // The old name means no apartment any more.
    EXPECT_FALSE(app->prop_id(dcombo->currentText()));
    EXPECT_EQ(app->prop_id("Alfa"), beta);

    // Once another name is chosen the old one is gone for good.
    dcombo->setCurrentText("Carlo");
    app->refresh();
    EXPECT_EQ(dcombo->count(), 4);
    EXPECT_EQ(dcombo->currentText(), "Carlo");
}

TEST_F(AppTest, PropertiesTableListsApartmentsByName) {
    insert_property("b");
    insert_property("B");
    insert_property("A");
    app->refresh();
    QAbstractItemModel* m = pt();
    ASSERT_EQ(m->rowCount(), 3);
    EXPECT_EQ(m->index(0, 1).data().toString(), "A");
    EXPECT_EQ(m->index(1, 1).data().toString(), "B");
    EXPECT_EQ(m->index(2, 1).data().toString(), "b");
    EXPECT_EQ(m->index(0, 0).data().toString(), "3");
}

TEST_F(AppTest, SnapshotIsLoadedAgainAfterAWriteOfThisConnection) {
    auto first = app->current();
    EXPECT_TRUE(first->properties.empty());
    insert_property("A");
    EXPECT_EQ(app->current()->properties.size(), 1u);
}

TEST(StartUp, OpensTheWindowOnAFreshDataFolder) {
    test::TempDir dir;
    test::ScopedEnv env("LOCALAPPDATA", dir.path().string());
    dialogs::clear_shown();
    EXPECT_EQ(start_gui(*qApp, false), 0);
    EXPECT_TRUE(dialogs::shown().empty());
    EXPECT_TRUE(fs::exists(dir / "Varnolt" / "Rorora Rovorez" / "rorora_rovorez.db"));
}

TEST(StartUp, ANonDatabaseFileStopsTheStartWithAnErrorAndStaysUntouched) {
    test::TempDir dir;
    test::ScopedEnv env("LOCALAPPDATA", dir.path().string());
    const fs::path folder = dir / "Varnolt" / "Rorora Rovorez";
    fs::create_directories(folder);
    const fs::path db = folder / "rorora_rovorez.db";
    std::string bytes(8192, '\0');
    std::mt19937 gen(42);
    for (char& c : bytes) c = static_cast<char>(gen() & 0xff);
    std::ofstream(db, std::ios::binary).write(bytes.data(), bytes.size());

    dialogs::clear_shown();
    const int windows_before = QApplication::topLevelWidgets().size();
    EXPECT_NE(start_gui(*qApp, false), 0);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windows_before);
    ASSERT_EQ(dialogs::shown().size(), 1u);
    const dialogs::Shown& d = dialogs::shown()[0];
    EXPECT_EQ(d.kind, "error");
    EXPECT_EQ(d.title, "Varnolt Rorora Rovorez");
    const QString head =
        "Impossibile aprire il database:\n" + QString::fromStdString(db.string()) + "\n\n";
    EXPECT_TRUE(d.text.startsWith(head)) << d.text.toStdString();
    EXPECT_GT(d.text.size(), head.size());

    std::ifstream in(db, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
    dialogs::clear_shown();
}

TEST(StartUp, DamagedBookingPagesStopTheStartWithAnErrorInsteadOfAnAbort) {
    test::TempDir dir;
    test::ScopedEnv env("LOCALAPPDATA", dir.path().string());
    const fs::path db = dir / "Varnolt" / "Rorora Rovorez" / "rorora_rovorez.db";
    {
        fs::create_directories(db.parent_path());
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
    // 8 KB of noise in the middle of the file, where the bookings lie.
    const auto size = fs::file_size(db);
    ASSERT_GT(size, 200'000u);
    std::string noise(8192, '\0');
    std::mt19937 gen(7);
    for (char& c : noise) c = static_cast<char>(gen() & 0xff);
    {
        std::fstream f(db, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(size / 2 / 4096 * 4096));
        f.write(noise.data(), static_cast<std::streamsize>(noise.size()));
    }
    // The file still opens: it is the first refresh's read that fails.
    ASSERT_NO_THROW(Store{db});

    const int windows_before = QApplication::topLevelWidgets().size();
    EXPECT_EQ(start_gui(*qApp, false), 1);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windows_before);
    ASSERT_EQ(dialogs::shown().size(), 1u);
    const dialogs::Shown& d = dialogs::shown()[0];
    EXPECT_EQ(d.kind, "error");
    EXPECT_EQ(d.title, "Varnolt Rorora Rovorez");
    const QString head =
        "Impossibile aprire il database:\n" + QString::fromStdString(db.string()) + "\n\n";
    EXPECT_TRUE(d.text.startsWith(head)) << d.text.toStdString();
    EXPECT_GT(d.text.size(), head.size());
}

TEST(StartUp, AFolderThatCannotBeCreatedStopsTheStartWithAnError) {
    test::TempDir dir;
    const fs::path blocker = dir / "not-a-folder";
    std::ofstream(blocker) << "x";
    test::ScopedEnv env("LOCALAPPDATA", blocker.string());
    dialogs::clear_shown();
    EXPECT_EQ(start_gui(*qApp, false), 1);
    ASSERT_EQ(dialogs::shown().size(), 1u);
    EXPECT_EQ(dialogs::shown()[0].kind, "error");
    EXPECT_TRUE(dialogs::shown()[0].text.contains(QString::fromStdString(
        (blocker / "Varnolt" / "Rorora Rovorez" / "rorora_rovorez.db").string())));
    dialogs::clear_shown();
}

TEST(Dialogs, TestModeRecordsAndAnswersFromTheQueues) {
    dialogs::clear_shown();
    dialogs::queue_answer(true);
    dialogs::queue_answer(false);
    EXPECT_TRUE(dialogs::ask_yes_no(nullptr, "T", "Q1"));
    EXPECT_FALSE(dialogs::ask_yes_no(nullptr, "T", "Q2"));
    EXPECT_FALSE(dialogs::ask_yes_no(nullptr, "T", "Q3")) << "No when nothing is queued";
    dialogs::queue_file("/tmp/a.pdf");
    EXPECT_EQ(dialogs::save_file(nullptr, "Salva", "report.pdf", "PDF (*.pdf)"), "/tmp/a.pdf");
    EXPECT_EQ(dialogs::open_file(nullptr, "Apri", "CSV (*.csv)"), "") << "cancel when none queued";
    dialogs::warning(nullptr, "W", "w");
    dialogs::information(nullptr, "I", "i");
    dialogs::error(nullptr, "E", "e");
    const auto& s = dialogs::shown();
    ASSERT_EQ(s.size(), 8u);
    EXPECT_EQ(s[0].kind, "question");
    EXPECT_EQ(s[2].text, "Q3");
    EXPECT_EQ(s[3].kind, "save");
    EXPECT_EQ(s[3].text, "report.pdf");
    EXPECT_EQ(s[3].filter, "PDF (*.pdf)");
    EXPECT_EQ(s[4].kind, "open");
    EXPECT_EQ(s[4].filter, "CSV (*.csv)");
    EXPECT_EQ(s[5].kind, "warning");
    EXPECT_EQ(s[6].kind, "information");
    EXPECT_EQ(s[7].kind, "error");
    EXPECT_EQ(s[7].title, "E");
    dialogs::clear_shown();
}

// Run as one program (not one process per test, as ctest does), the second
// test would get the first one's leftovers without the reset before each:
// the test after them runs the pair so.
TEST(DialogQueues, ATestMayLeaveAnswersFilesAndAFixedClockBehind) {
    dialogs::queue_answer(true);
    dialogs::queue_file("/tmp/left-over.pdf");
    dialogs::warning(nullptr, "W", "w");
    set_clock_local(2027, 12, 31, 23, 59, 59);
    SUCCEED();
}

TEST(DialogQueues, TheNextTestStartsWithNoAnswerFileRecordOrFixedClock) {
    EXPECT_TRUE(dialogs::shown().empty());
    EXPECT_FALSE(dialogs::ask_yes_no(nullptr, "T", "Q"));
    EXPECT_EQ(dialogs::save_file(nullptr, "Salva", "a.pdf", "PDF (*.pdf)"), "");
    EXPECT_FALSE(clock_is_fixed());
}

TEST(DialogQueuesInOneProgram, ThePairPassesOneAfterTheOther) {
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const std::string cmd = "'" + self.string() + "' --gtest_filter='DialogQueues.*' 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    const int st = pclose(p);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << out;
    // Both ran, in that order, in the one process.
    const auto first = out.find("[       OK ] DialogQueues.ATestMayLeave");
    const auto second = out.find("[       OK ] DialogQueues.TheNextTestStarts");
    EXPECT_NE(first, std::string::npos) << out;
    EXPECT_NE(second, std::string::npos) << out;
    EXPECT_LT(first, second) << out;
}

// A first start with no apartment: every tab says where to begin, the
// apartments' tab what to do there; the line goes with the first apartment.
TEST_F(AppTest, FirstStartSaysOnEveryTabWhereToBegin) {
    app->refresh();
    int with_line = 0;
    for (Tab* t : app->all_tabs()) {
        const QLabel* line = t->first_step_line();
        if (!line) continue;
        ++with_line;
        EXPECT_TRUE(line->isVisibleTo(t)) << qPrintable(t->title());
        EXPECT_TRUE(line->text().startsWith("Per cominciare")) << qPrintable(t->title());
    }
    EXPECT_GE(with_line, 11);
    const QLabel* here = app->tab<PropertiesTab>()->first_step_line();
    ASSERT_NE(here, nullptr);
    EXPECT_TRUE(here->text().contains("Aggiungi immobile")) << qPrintable(here->text());

    insert_property("Casa Blu");
    app->refresh();
    for (Tab* t : app->all_tabs()) {
        if (const QLabel* line = t->first_step_line()) {
            EXPECT_FALSE(line->isVisibleTo(t)) << qPrintable(t->title());
        }
    }
}

// At the smallest window every tab is on the bar, none behind scroll arrows;
// a title cut shows whole on pointing at it.
TEST_F(AppTest, EveryTabInSightAtTheSmallestWindow) {
    window->show();
    window->resize(1150, 720);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    QTabBar* bar = app->nb->tabBar();
    EXPECT_FALSE(app->nb->usesScrollButtons());
    ASSERT_EQ(bar->count(), 12);
    for (int i = 0; i < bar->count(); ++i) {
        EXPECT_TRUE(bar->rect().contains(bar->tabRect(i))) << qPrintable(bar->tabText(i));
        EXPECT_EQ(bar->tabToolTip(i), bar->tabText(i));
    }
}

}  // namespace
}  // namespace rr
