// The window's start (daily copy, network folder), its "File" menu and the
// window "Cestino", through the dialog layer.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <fstream>

#include "app/app.h"
#include "app/session.h"
#include "base/clock.h"
#include "model/booking_records.h"
#include "store/backup.h"
#include "store/store.h"
#include "support/fixed_clock.h"
#include "support/temp_dir.h"
#include "ui/frame/dialogs.h"
#include "ui/models/property_table_model.h"
#include "ui/models/text_table_model.h"
#include "ui/tabs/properties_tab.h"
#include "ui/windows/bin_window.h"

namespace rr {
namespace {

namespace fs = std::filesystem;
constexpr long EXT4 = 0xEF53;

std::int64_t count(Store& s, const char* table) {
    return s.one(std::string("SELECT count(*) FROM ") + table)->at(0).as_int();
}

class WindowCopies : public ::testing::Test {
  protected:
    test::FixedClock fixed_clock;
    void SetUp() override {
        Store s(file);
        s.run("INSERT INTO properties (name) VALUES ('Casa Blu')");
        s.init();
        dialogs::clear_shown();
    }
    QMenu* menu(Session& w) { return w.window()->menuBar()->findChild<QMenu*>("file_menu"); }

    test::TempDir home;
    test::ScopedEnv env{"LOCALAPPDATA", home.path().string()};
    fs::path file = Store::default_file();
    Date day{2025, 4, 7};
};

TEST_F(WindowCopies, TheFirstStartOfADayCopiesOnceAndALocalFolderSaysNothing) {
    {
        Session w(file, {day, EXT4});
        ASSERT_TRUE(w.open());
        EXPECT_TRUE(fs::exists(daily_copy_path(file, day)));
        EXPECT_TRUE(w.copy_note()->isHidden());
        EXPECT_TRUE(dialogs::shown().empty());
    }
    fs::remove(daily_copy_path(file, day));
    fs::create_directories(daily_copy_path(file, day));  // the name taken: no new copy
    Session again(file, {day, EXT4});
    ASSERT_TRUE(again.open());
    EXPECT_FALSE(again.notes().first_of_day);
}

TEST_F(WindowCopies, AFailedCopyShowsInTheStatusBarAndTheWindowOpens) {
    { std::ofstream(file.parent_path() / "backup") << "x"; }
    Session w(file, {day, EXT4});
    ASSERT_TRUE(w.open());
    EXPECT_FALSE(w.copy_note()->isHidden());
    EXPECT_TRUE(w.copy_note()->text().startsWith(QString::fromUtf8(DAILY_COPY_FAILED)))
        << w.copy_note()->text().toStdString();
    EXPECT_EQ(w.window()->statusBar()->findChildren<QLabel*>("copy_note").size(), 1);
    EXPECT_TRUE(dialogs::shown().empty());
    EXPECT_EQ(count(*w.store(), "properties"), 1);
}

TEST_F(WindowCopies, ANetworkFolderIsWarnedOfAtEveryStart) {
    for (int start = 0; start < 2; ++start) {
        dialogs::clear_shown();
        Session w(file, {day, 0x6969});
        ASSERT_TRUE(w.open());
        ASSERT_EQ(dialogs::shown().size(), 1u);
        EXPECT_EQ(dialogs::shown()[0].kind, "warning");
        EXPECT_EQ(dialogs::shown()[0].title, "Database");
        EXPECT_EQ(dialogs::shown()[0].text,
                  "Il database si trova in una cartella di rete o sincronizzata: due programmi "
                  "che lo aprono insieme possono danneggiarlo. Tienilo in una cartella locale e "
                  "metti lì solo le copie.");
        EXPECT_TRUE(w.app());
    }
}

TEST_F(WindowCopies, FileMenuHoldsCopyRestoreAndBin) {
    Session w(file, {day, EXT4});
    ASSERT_TRUE(w.open());
    QMenu* m = menu(w);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->title(), "File");
    QStringList texts;
    for (QAction* a : m->actions())
        if (!a->isSeparator()) texts << a->text();
    EXPECT_EQ(texts, QStringList({"Crea copia…", "Ripristina copia…", "Cestino", "Esci"}));
    // "Esci" (Ctrl+Q) closes the window.
    EXPECT_EQ(w.app()->quit_action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    w.window()->show();
    ASSERT_TRUE(w.window()->isVisible());
    w.app()->quit_action->trigger();
    EXPECT_FALSE(w.window()->isVisible());
}

TEST_F(WindowCopies, CreaCopiaWritesThePrivateCopyChosen) {
    Session w(file, {day, EXT4});
    ASSERT_TRUE(w.open());
    const QString target = QString::fromStdString((home / "mia copia.db").string());
    dialogs::queue_file(target);
    w.app()->copy_action->trigger();
    ASSERT_EQ(dialogs::shown().size(), 2u);
    EXPECT_EQ(dialogs::shown()[0].kind, "save");
    EXPECT_EQ(dialogs::shown()[0].title, "Crea copia");
    EXPECT_TRUE(dialogs::shown()[0].text.startsWith("rorora_rovorez-copia-"));
    EXPECT_EQ(dialogs::shown()[1].kind, "information");
    EXPECT_EQ(dialogs::shown()[1].text, "Copia salvata:\n" + target);
    EXPECT_EQ(copy_problem(home / "mia copia.db"), "");

    dialogs::clear_shown();
    dialogs::queue_file(QString::fromStdString(file.string()));
    dialogs::queue_answer(true);  // the file exists: replace it
    w.app()->copy_action->trigger();
    ASSERT_EQ(dialogs::shown().size(), 3u);
    EXPECT_EQ(dialogs::shown()[1].kind, "question");
    EXPECT_EQ(dialogs::shown()[2].kind, "error");
    EXPECT_EQ(dialogs::shown()[2].text,
              "Copia non riuscita: la copia non può sostituire il database in uso");
}

TEST_F(WindowCopies, RipristinaCopiaPutsTheCopyBackAndTheWindowReloads) {
    Session w(file, {day, EXT4});
    ASSERT_TRUE(w.open());
    const fs::path copy = home / "copia.db";
    write_copy(*w.store(), copy);
    w.store()->run("INSERT INTO properties (name) VALUES ('Dopo la copia')");
    w.app()->refresh();
    EXPECT_EQ(w.app()->tab<PropertiesTab>()->table_model()->rowCount(), 2);

    // While the window runs, the command line's restore is refused.
    RestoreOutcome refused = restore_copy(file, copy);
    EXPECT_FALSE(refused.done);
    EXPECT_EQ(refused.problem, CLOSE_PROGRAM_FIRST);

    App* before = w.app();
    dialogs::queue_file(QString::fromStdString(copy.string()));
    dialogs::queue_answer(true);
    // The question names the very file the current database is kept as.
    rr::set_clock_local(2026, 5, 4, 9, 30, 15);
    w.app()->restore_action->trigger();
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    ASSERT_TRUE(w.app());
    EXPECT_NE(w.app(), before);
    EXPECT_EQ(w.app()->tab<PropertiesTab>()->table_model()->rowCount(), 1);
    ASSERT_EQ(dialogs::shown().size(), 3u);
    EXPECT_EQ(dialogs::shown()[1].kind, "question");
    EXPECT_EQ(dialogs::shown()[1].title, "Ripristina copia");
    EXPECT_TRUE(dialogs::shown()[1].text.startsWith("Ripristinare la copia\n" +
                                                    QString::fromStdString(copy.string()) + "?"));
    EXPECT_EQ(dialogs::shown()[2].kind, "information");
    EXPECT_TRUE(dialogs::shown()[2].text.startsWith(
        "Copia ripristinata.\nIl database precedente è conservato in:\n"));
    const QString kept = QString::fromStdString(file.filename().string()) + ".bak-20260504-093015";
    EXPECT_TRUE(dialogs::shown()[1].text.contains("\n" + kept + "\n"))
        << dialogs::shown()[1].text.toStdString();
    EXPECT_TRUE(dialogs::shown()[2].text.contains(kept)) << dialogs::shown()[2].text.toStdString();
    EXPECT_FALSE(dialogs::shown()[1].text.contains("AAAAMMGG"));
    rr::reset_clock();
    EXPECT_EQ(count(*w.store(), "properties"), 1);
    // The menu is there once, and works on the new store.
    QStringList menus;
    for (QAction* a : w.window()->menuBar()->actions()) menus << a->text();
    EXPECT_EQ(menus, QStringList({"File"}));
    EXPECT_FALSE(restore_copy(file, copy).done);  // still locked by the window
}

// The database gone, a kept file newer than every daily copy: the window
// asks before anything is created, and puts the copy back when told to; told
// not to, it does not open.
TEST_F(WindowCopies, AMissingDatabaseWithACopyBesideItIsOffered) {
    const fs::path kept = file.string() + ".bak-20250407-101010";
    fs::copy_file(file, kept);
    fs::remove(file);
    const QString question = QString::fromStdString(missing_database_text(kept));
    {
        dialogs::queue_answer(false);
        Session w(file, {day, EXT4});
        EXPECT_FALSE(w.open());
        ASSERT_EQ(dialogs::shown().size(), 1u);
        EXPECT_EQ(dialogs::shown()[0].kind, "question");
        EXPECT_EQ(dialogs::shown()[0].text, question);
        EXPECT_FALSE(fs::exists(file));
    }
    dialogs::clear_shown();
    dialogs::queue_answer(true);
    Session w(file, {day, EXT4});
    ASSERT_TRUE(w.open());
    EXPECT_EQ(dialogs::shown().at(0).text, question);
    EXPECT_EQ(count(*w.store(), "properties"), 1);
}

TEST_F(WindowCopies, AnInvalidCopyIsRefusedBeforeAnyQuestion) {
    Session w(file, {day, EXT4});
    ASSERT_TRUE(w.open());
    { std::ofstream(home / "note.db") << "testo"; }
    dialogs::queue_file(QString::fromStdString((home / "note.db").string()));
    dialogs::queue_answer(true);
    w.app()->restore_action->trigger();
    QApplication::processEvents();
    ASSERT_EQ(dialogs::shown().size(), 2u);
    EXPECT_EQ(dialogs::shown()[0].kind, "open");
    EXPECT_EQ(dialogs::shown()[0].title, "Ripristina copia");
    EXPECT_EQ(dialogs::shown()[1].kind, "warning");
    EXPECT_EQ(dialogs::shown()[1].text, "Copia non valida: il file non è un database");
    EXPECT_EQ(count(*w.store(), "properties"), 1);
}

TEST_F(WindowCopies, CestinoListsNewestFirstAndRestoresTheSelection) {
    Session w(file, {day, EXT4});
    ASSERT_TRUE(w.open());
    Store& s = *w.store();
    for (int i = 0; i < 3; ++i)
        s.run("INSERT INTO bookings (id, property_id, guest, gross) VALUES (?, 1, ?, 100)",
              {1001 + i, "Ospite " + std::to_string(i)});
    delete_bookings(s, plan_delete(s, {1001, 1002, 1003}));
    w.app()->bin_action->trigger();
    BinWindow* bin = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<BinWindow*>(t)) bin = b;
    ASSERT_TRUE(bin);
    EXPECT_EQ(bin->windowTitle(), "Cestino");
    ASSERT_EQ(bin->model()->rowCount(), 3);
    EXPECT_EQ(bin->model()->rows()[0][0], "Prenotazione");
    EXPECT_EQ(bin->model()->rows()[0][1], "Ospite 2 - Casa Blu - 100,00 €");
    EXPECT_EQ(bin->count_line->text(), "Elementi nel cestino: 3");
    EXPECT_EQ(bin->restore_button->text(), "Ripristina selezionati");

    bin->restore_selected();
    ASSERT_EQ(dialogs::shown().size(), 1u);
    EXPECT_EQ(dialogs::shown()[0].kind, "warning");
    EXPECT_EQ(dialogs::shown()[0].text, "Seleziona almeno un elemento.");

    dialogs::clear_shown();
    bin->select_rows({0, 2});
    dialogs::queue_answer(true);
    bin->restore_selected();
    ASSERT_EQ(dialogs::shown().size(), 2u);
    EXPECT_EQ(dialogs::shown()[0].text, "Ripristinare 2 elementi selezionati?");
    EXPECT_EQ(dialogs::shown()[1].kind, "information");
    EXPECT_EQ(dialogs::shown()[1].title, "Cestino");
    EXPECT_EQ(dialogs::shown()[1].text, "Elementi ripristinati: 2");
    EXPECT_EQ(bin->model()->rowCount(), 1);
    EXPECT_EQ(bin->model()->rows()[0][1], "Ospite 1 - Casa Blu - 100,00 €");
    EXPECT_EQ(count(s, "bookings"), 2);
    bin->close();
}

}  // namespace
}  // namespace rr
