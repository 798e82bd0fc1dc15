// Network work off the interface thread. A task runs its jobs one after
// another on a worker thread while a progress view (a modal dialog with
// "Annulla", or the main window's status bar) says what is happening; each
// job's result comes back to the interface thread, where the store is
// written. The worker gets only its own copies and the cancel flag, never
// the store or a widget.
//
//   auto* t = BackgroundTask::with_dialog(owner, "Lodgify", "Verifica ...");
//   t->then<std::string>([c](TaskControl&) { return lodgify_probe(c); },
//                        [this](Finished<std::string>& r) { ... r.get() ... });
//
// Jobs queued while one runs wait their turn, in the order queued.
//
// "Annulla" sets the cancel flag, closes the view and drops every result
// and job still to come; the owner hears of it through on_cancelled. A task
// whose owner is destroyed drops its results too. A job that hands the
// cancel flag to its connections (net::GetOptions::abort) also stops the
// request under way; the worker then ends at once. At the program's end
// stop_workers() raises every flag and waits for every worker, so that no
// request is still running while the program is torn down.
#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTimer;

namespace rr {

// What a job may touch while it runs: the cancel flag, and the line of
// progress (read by the interface at most every 200 ms).
class TaskControl {
  public:
    std::atomic<bool>& cancel_flag() { return cancel_; }
    bool cancelled() const { return cancel_.load(); }
    // Any thread; the latest text wins.
    void say(std::string text);
    std::string said() const;

  private:
    std::atomic<bool> cancel_{false};
    mutable std::mutex m_;
    std::string text_;
};

// The result of one job, on the interface thread.
template <class R>
class Finished {
  public:
    // The job's result; rethrows what the job threw.
    R& get() {
        if (error_) std::rethrow_exception(error_);
        return *value_;
    }
    std::optional<R> value_;
    std::exception_ptr error_;
};

class ProgressDialog;

class BackgroundTask : public QObject {
    Q_OBJECT

  public:
    // A modal dialog over owner's window with text and "Annulla".
    static BackgroundTask* with_dialog(QWidget* owner, const QString& title, const QString& text);
    // A quiet task: the text goes to the status bar (when there is one), with
    // "Annulla" beside it; the window stays usable.
    static BackgroundTask* with_status_bar(QObject* owner, QStatusBar* bar, const QString& text);
    ~BackgroundTask() override;

    // Queues a job: work runs on the worker thread once the jobs queued
    // before it are done, then done on the interface thread (unless
    // cancelled or the owner is gone). done may queue further jobs with
    // then(); when none is left the task ends: the view closes and the task
    // deletes itself. Nothing is queued on a task that has ended.
    template <class R>
    BackgroundTask* then(std::function<R(TaskControl&)> work,
                         std::function<void(Finished<R>&)> done) {
        auto result = std::make_shared<Finished<R>>();
        add_job(
            [work = std::move(work), result](TaskControl& c) {
                try {
                    result->value_.emplace(work(c));
                } catch (...) {
                    result->error_ = std::current_exception();
                }
            },
            [done = std::move(done), result] { done(*result); });
        return this;
    }

    // Called once on the interface thread after "Annulla" (the view is
    // already closed).
    void on_cancelled(std::function<void()> f) { on_cancelled_ = std::move(f); }
    // Called once on the interface thread when the task ends, cancelled or
    // not, unless its owner is gone.
    void on_ended(std::function<void()> f) { on_ended_ = std::move(f); }

    // Shows text at once and draws it before returning: for a long step on
    // the interface thread, during which the event loop does not run.
    void show_now(const QString& text);

    // Closes the view before the task ends: a job's last step calls it
    // before it shows its outcome.
    void hide_view();

    // As "Annulla" does.
    void cancel();
    bool cancelled() const { return control_->cancelled(); }

    ProgressDialog* dialog() const { return dialog_; }
    // The status bar's "Annulla" of a quiet task while it runs.
    QPushButton* bar_cancel() const;
    QString shown_text() const;

    // Tasks still running on the interface side (their view is open).
    static int running();
    // The newest running task, or null: tests read its dialog and press
    // "Annulla".
    static BackgroundTask* newest();
    // Runs the event loop until no task runs or timeout_ms has passed; true
    // when none runs. For tests and for the end of the program.
    static bool wait_idle(int timeout_ms);
    // Worker threads not yet returned, dropped tasks included.
    static int workers();
    // Jobs waiting behind the one under way.
    int queued() const { return static_cast<int>(queue_.size()); }
    // For the program's end, on the interface thread: raises the cancel
    // flag of every worker (dropped tasks' included) and waits until each
    // has returned. Results still to come are dropped.
    static void stop_workers();

    // How often the view is redrawn.
    static constexpr int REDRAW_MS = 200;

  private:
    BackgroundTask(QObject* owner, const QString& text);
    void add_job(std::function<void(TaskControl&)> work, std::function<void()> done);
    void start_next();
    void job_done();
    void redraw();
    void end();
    void drop_bar_cancel();

    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::shared_ptr<TaskControl> control_;
    struct Job {
        std::function<void(TaskControl&)> work;
        std::function<void()> done;
    };
    std::deque<Job> queue_;
    std::function<void()> current_done_;
    bool in_job_ = false;
    bool ended_ = false;
    QString text_;
    QPointer<ProgressDialog> dialog_;
    QPointer<QStatusBar> bar_;
    QPointer<QPushButton> bar_cancel_;
    QTimer* timer_ = nullptr;
    std::function<void()> on_cancelled_;
    std::function<void()> on_ended_;
};

// The modal progress window: the text, a busy bar and "Annulla". Closing it
// or pressing Esc is the same as "Annulla".
class ProgressDialog : public QDialog {
    Q_OBJECT

  public:
    ProgressDialog(QWidget* parent, const QString& title);
    void set_text(const QString& text);
    QString text() const;

    QLabel* label = nullptr;
    QProgressBar* bar = nullptr;
    QPushButton* cancel_button = nullptr;

  signals:
    void cancel_requested();

  public slots:
    void reject() override;
};

// A copy of a connection whose requests "Annulla" stops under way.
template <class Connection>
Connection stoppable(Connection c, TaskControl& tc) {
    c.abort = &tc.cancel_flag();
    return c;
}

// What a booking source's page does around each of its tasks.
struct SourceTaskHooks {
    std::function<void(bool)> busy;   // its buttons off while a task runs
    std::function<void()> cancelled;  // after "Annulla": log it, redraw
    std::function<void()> ended;      // after busy(false), optional
};
// The one way a source's page starts a task: in a dialog titled title, or
// quietly in bar; slot holds the task while it runs.
BackgroundTask* start_source_task(QWidget* owner, QPointer<BackgroundTask>& slot,
                                  const QString& title, const QString& text, bool quiet,
                                  QStatusBar* bar, SourceTaskHooks hooks);

}  // namespace rr
