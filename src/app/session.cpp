#include "app/session.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <chrono>
#include <exception>
#include <stdexcept>

#include "app/app.h"
#include "app/window_state.h"
#include "base/names.h"
#include "channels/config.h"
#include "store/bin.h"
#include "store/store.h"
#include "ui/frame/background_task.h"
#include "ui/frame/dialogs.h"

namespace rr {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

Session::Session(std::filesystem::path db, StartEnv env) : db_(std::move(db)), env_(env) {}

Session::~Session() {
    // No request may still be inside the network library while the window,
    // the store and then the program go.
    BackgroundTask::stop_workers();
    tear_down();
    window_.reset();
}

bool Session::open(App::FirstLoad first) {
    try {
        lock_ = std::make_unique<DatabaseLock>(db_);
        // A restore under way ends in moments.
        if (!lock_->share(std::chrono::seconds(10))) {
            dialogs::error(
                nullptr, QString::fromUtf8(APP),
                QString::fromUtf8(RESTORE_UNDER_WAY) + QStringLiteral(" Riprova fra poco."));
            return false;
        }
    } catch (const std::exception&) {
        // Without the lock file the window still runs; only a restore from
        // the command line cannot tell that it is open.
        lock_.reset();
    }
    // Never an empty database in place of one a restore or a user lost.
    if (auto copy = copy_for_missing_database(db_)) {
        if (!dialogs::ask_yes_no(nullptr, QString::fromUtf8(APP), q(missing_database_text(*copy))))
            return false;
        RestoreOutcome o = restore_copy(db_, *copy, lock_.get());
        if (!o.done) {
            dialogs::error(nullptr, QString::fromUtf8(APP), q(o.problem));
            return false;
        }
    }
    remove_dead_temporaries(db_);
    window_ = std::make_unique<QMainWindow>();
    try {
        store_ = std::make_unique<Store>(db_);
        notes_ = after_open(*store_, env_);
        // The log is told, never a reason to stop the start.
        try {
            for (const std::string& line : notes_.bin_log)
                channel_log(*store_, BIN_LOG_SOURCE, "ATTENZIONE", line);
        } catch (const std::exception&) {
        }
    } catch (const std::exception& e) {
        store_.reset();
        window_.reset();
        dialogs::error(nullptr, QString::fromUtf8(APP),
                       QStringLiteral("Impossibile aprire il database:\n%1\n\n%2")
                           .arg(q(db_.string()), q(store_error_text(e))));
        return false;
    }
    copy_note_ = new QLabel(window_->statusBar());
    copy_note_->setObjectName(QStringLiteral("copy_note"));
    copy_note_->setText(q(notes_.copy_problem));
    copy_note_->setVisible(!notes_.copy_problem.empty());
    window_->statusBar()->addPermanentWidget(copy_note_);
    if (!build(first)) return false;
    if (notes_.network_folder)
        dialogs::warning(window_.get(), QString::fromUtf8(DATABASE_TITLE),
                         QString::fromUtf8(NETWORK_FOLDER_WARNING));
    return true;
}

void Session::open_failed(const std::exception& e) {
    app_ = nullptr;
    window_.reset();
    store_.reset();
    dialogs::error(nullptr, QString::fromUtf8(APP),
                   QStringLiteral("Impossibile aprire il database:\n%1\n\n%2")
                       .arg(q(db_.string()), q(store_error_text(e))));
}

bool Session::build(App::FirstLoad first) {
    // The first refresh belongs to the start: its failure ends the start too.
    try {
        app_ = new App(*store_, window_.get(), first);  // owned by the window
    } catch (const std::exception& e) {
        open_failed(e);
        return false;
    }
    app_->restorer = [this](const std::filesystem::path& copy) { restore(copy); };
    // As the user left it, also after a restore builds the window again.
    if (first == App::FirstLoad::now) {
        restore_window_state(*app_, window_state_file(db_));
        return true;
    }
    restore_window_place(*app_, window_state_file(db_));
    settled_ = false;
    app_->load_first([this](std::exception_ptr failure) { first_landed(failure); });
    return true;
}

void Session::first_landed(std::exception_ptr failure) {
    if (!failure) {
        restore_window_choices(*app_, window_state_file(db_));
        settled_ = true;
        return;
    }
    failed_ = true;
    window_->hide();
    // Out of the load's own call, which belongs to the window's App.
    QTimer::singleShot(0, this, [this, failure] {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            open_failed(e);
        } catch (...) {
            open_failed(std::runtime_error("errore sconosciuto"));
        }
        settled_ = true;
        if (on_failed) on_failed();
    });
}

bool Session::wait_first_load() {
    while (!settled_)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    return !failed_;
}

void Session::tear_down() {
    if (!window_) return;
    // Before the first load lands the choices shown are not the user's.
    if (app_ && settled_) save_window_state(*app_, window_state_file(db_));
    // The tabs first, while the context they were built on still stands.
    delete window_->takeCentralWidget();
    delete app_;
    app_ = nullptr;
    window_->menuBar()->clear();
}

void Session::restore(const std::filesystem::path& copy) {
    if (!window_ || !store_) return;
    tear_down();
    store_.reset();
    RestoreOutcome o = restore_copy(db_, copy, lock_.get());
    try {
        store_ = std::make_unique<Store>(db_);
    } catch (const std::exception& e) {
        store_.reset();
        dialogs::error(window_.get(), QString::fromUtf8(APP),
                       QStringLiteral("Impossibile aprire il database:\n%1\n\n%2")
                           .arg(q(db_.string()), q(store_error_text(e))));
        window_->close();
        return;
    }
    if (!build()) return;
    const QString title = QStringLiteral("Ripristina copia");
    if (o.done) {
        QString text = o.kept.empty() ? QStringLiteral("Copia ripristinata.")
                                      : QStringLiteral(
                                            "Copia ripristinata.\nIl database precedente è "
                                            "conservato in:\n%1")
                                            .arg(q(o.kept.string()));
        if (!o.dropped.empty()) text += QStringLiteral("\n") + q(dropped_text(o.dropped));
        dialogs::information(window_.get(), title, text);
    } else
        dialogs::warning(window_.get(), title, q(o.problem));
}

}  // namespace rr
