// The window's "File" menu: a copy of the database on demand, the restore of
// a copy, the bin.
#include <QAction>
#include <QDateTime>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include "app/app.h"
#include "base/clock.h"
#include "store/backup.h"
#include "store/store.h"
#include "ui/pages/channel_manager_tab.h"
#include "ui/pages/lodgify_tab.h"
#include "ui/widgets/widgets.h"
#include "ui/windows/bin_window.h"

namespace rr {

namespace {

const QString COPY_TITLE = QStringLiteral("Crea copia");
const QString RESTORE_TITLE_FILE = QStringLiteral("Ripristina copia");
const QString DB_FILTER = QStringLiteral("Database (*.db);;Tutti i file (*)");

}  // namespace

void App::file_menu() {
    QMenu* m = root->menuBar()->addMenu(QStringLiteral("File"));
    m->setObjectName(QStringLiteral("file_menu"));
    copy_action = m->addAction(QStringLiteral("Crea copia…"), this, &App::make_copy);
    restore_action = m->addAction(QStringLiteral("Ripristina copia…"), this, &App::restore_copy);
    m->addSeparator();
    bin_action = m->addAction(QString::fromUtf8(BIN_TITLE), this, &App::open_bin);
    m->addSeparator();
    quit_action = m->addAction(QStringLiteral("Esci"), root, &QWidget::close);
    quit_action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit_action->setShortcutContext(Qt::ApplicationShortcut);
}

void App::make_copy() {
    const QString suggested = QStringLiteral("rorora_rovorez-copia-%1.db")
                                  .arg(QDateTime::fromSecsSinceEpoch(clock_time_t())
                                           .toString(QStringLiteral("yyyyMMdd-HHmm")));
    QString path = save_file(root, COPY_TITLE, suggested, DB_FILTER);
    if (path.isEmpty()) return;
    try {
        write_copy(s, std::filesystem::path(u(path)));
    } catch (const std::exception& e) {
        error(root, COPY_TITLE, QString::fromUtf8(COPY_FAILED) + QString::fromUtf8(e.what()));
        return;
    }
    information(root, COPY_TITLE, QStringLiteral("Copia salvata:\n%1").arg(path));
}

void App::restore_copy() {
    QString path = open_file(root, RESTORE_TITLE_FILE, DB_FILTER);
    if (path.isEmpty()) return;
    const std::filesystem::path copy(u(path));
    if (std::string problem = restore_check(s.file(), copy); !problem.empty()) {
        warning(root, RESTORE_TITLE_FILE, q(problem));
        return;
    }
    auto* lod = tab<LodgifyTab>();
    auto* ch = tab<ChannelManagerTab>();
    if ((lod && lod->busy()) || (ch && ch->busy())) {
        warning(root, RESTORE_TITLE_FILE,
                QStringLiteral("Attendi la fine della sincronizzazione in corso."));
        return;
    }
    if (!ask_yes_no(root, RESTORE_TITLE_FILE,
                    QStringLiteral("Ripristinare la copia\n%1?\n\nIl database attuale sarà "
                                   "conservato nella cartella dei dati come\n%2\ne il programma "
                                   "riaprirà i dati della copia.")
                        .arg(path, q(backup_name(s.file()).filename().string()))))
        return;
    if (!restorer) return;
    // The window is built again: not from inside this window's own slot.
    auto run = restorer;
    QTimer::singleShot(0, root, [run, copy] { run(copy); });
}

void App::open_bin() {
    auto* w = new BinWindow(*this, root);
    w->show();
}

}  // namespace rr
