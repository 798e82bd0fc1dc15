#include "ui/frame/background_task.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <thread>
#include <vector>

namespace rr {

namespace {

// Interface thread only.
std::vector<BackgroundTask*>& registry() {
    static std::vector<BackgroundTask*> tasks;
    return tasks;
}

std::atomic<int>& worker_count() {
    static std::atomic<int> n{0};
    return n;
}

// Every worker thread started and not yet joined, with the flag that stops
// it. Interface thread only; a worker touches only its own `returned`.
struct Worker {
    std::thread thread;
    std::shared_ptr<TaskControl> control;
    std::shared_ptr<std::atomic<bool>> returned;
};

void stop_and_join(std::vector<Worker>& list) {
    for (Worker& w : list) w.control->cancel_flag().store(true);
    for (Worker& w : list) w.thread.join();
    list.clear();
}

// A program that ends without stop_workers() still joins them last.
struct WorkerList {
    std::vector<Worker> list;
    ~WorkerList() { stop_and_join(list); }
};

std::vector<Worker>& worker_list() {
    static WorkerList workers;
    return workers.list;
}

// Joins the workers that have returned (at once: they are at their end).
void reap_workers() {
    auto& list = worker_list();
    for (auto it = list.begin(); it != list.end();) {
        if (it->returned->load()) {
            it->thread.join();
            it = list.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace

void TaskControl::say(std::string text) {
    std::lock_guard<std::mutex> lock(m_);
    text_ = std::move(text);
}

std::string TaskControl::said() const {
    std::lock_guard<std::mutex> lock(m_);
    return text_;
}

// What the worker may reach of the task: the task itself only while it
// lives, under the lock, so that a result is never posted to a task being
// destroyed.
struct BackgroundTask::Shared {
    std::mutex m;
    BackgroundTask* task = nullptr;
};

BackgroundTask::BackgroundTask(QObject* owner, const QString& text)
    : QObject(owner),
      shared_(std::make_shared<Shared>()),
      control_(std::make_shared<TaskControl>()),
      text_(text) {
    shared_->task = this;
    registry().push_back(this);
    timer_ = new QTimer(this);
    timer_->setInterval(REDRAW_MS);
    connect(timer_, &QTimer::timeout, this, &BackgroundTask::redraw);
    timer_->start();
}

BackgroundTask* BackgroundTask::with_dialog(QWidget* owner, const QString& title,
                                            const QString& text) {
    auto* t = new BackgroundTask(owner, text);
    t->dialog_ = new ProgressDialog(owner ? owner->window() : nullptr, title);
    t->dialog_->set_text(text);
    connect(t->dialog_, &ProgressDialog::cancel_requested, t, &BackgroundTask::cancel);
    t->dialog_->show();
    return t;
}

BackgroundTask* BackgroundTask::with_status_bar(QObject* owner, QStatusBar* bar,
                                                const QString& text) {
    auto* t = new BackgroundTask(owner, text);
    t->bar_ = bar;
    if (bar) {
        bar->showMessage(text);
        t->bar_cancel_ = new QPushButton(QStringLiteral("Annulla"), bar);
        bar->addPermanentWidget(t->bar_cancel_);
        connect(t->bar_cancel_, &QPushButton::clicked, t, &BackgroundTask::cancel);
    }
    return t;
}

BackgroundTask* start_source_task(QWidget* owner, QPointer<BackgroundTask>& slot,
                                  const QString& title, const QString& text, bool quiet,
                                  QStatusBar* bar, SourceTaskHooks hooks) {
    BackgroundTask* t = quiet ? BackgroundTask::with_status_bar(owner, bar, text)
                              : BackgroundTask::with_dialog(owner, title, text);
    slot = t;
    hooks.busy(true);
    t->on_cancelled(hooks.cancelled);
    t->on_ended([&slot, t, busy = hooks.busy, ended = std::move(hooks.ended)] {
        if (slot == t) slot = nullptr;
        busy(false);
        if (ended) ended();
    });
    return t;
}

BackgroundTask::~BackgroundTask() {
    {
        std::lock_guard<std::mutex> lock(shared_->m);
        shared_->task = nullptr;
    }
    // A worker still running stops at its next look at the flag.
    control_->cancel_flag().store(true);
    auto& tasks = registry();
    tasks.erase(std::remove(tasks.begin(), tasks.end(), this), tasks.end());
    delete dialog_.data();
    delete bar_cancel_.data();
    if (bar_ && !ended_) bar_->clearMessage();
}

void BackgroundTask::add_job(std::function<void(TaskControl&)> work, std::function<void()> done) {
    if (ended_) return;
    queue_.push_back(Job{std::move(work), std::move(done)});
    if (!in_job_) start_next();
}

void BackgroundTask::start_next() {
    reap_workers();
    Job job = std::move(queue_.front());
    queue_.pop_front();
    current_done_ = std::move(job.done);
    in_job_ = true;
    ++worker_count();
    auto returned = std::make_shared<std::atomic<bool>>(false);
    std::thread thread(
        [shared = shared_, control = control_, work = std::move(job.work), returned]() mutable {
            work(*control);
            // The job's copies (connections, buffers) go here, on this thread.
            work = nullptr;
            {
                std::lock_guard<std::mutex> lock(shared->m);
                if (BackgroundTask* t = shared->task)
                    QMetaObject::invokeMethod(t, &BackgroundTask::job_done, Qt::QueuedConnection);
            }
            --worker_count();
            returned->store(true);
        });
    worker_list().push_back(Worker{std::move(thread), control_, std::move(returned)});
}

void BackgroundTask::stop_workers() {
    for (BackgroundTask* t : registry()) {
        t->queue_.clear();
        t->control_->cancel_flag().store(true);
    }
    stop_and_join(worker_list());
}

void BackgroundTask::job_done() {
    if (ended_) return;
    QPointer<BackgroundTask> self(this);
    std::function<void()> done = std::move(current_done_);
    current_done_ = nullptr;
    if (done) done();
    if (!self || ended_) return;
    in_job_ = false;
    if (!queue_.empty() && !control_->cancelled())
        start_next();
    else
        end();
}

void BackgroundTask::cancel() {
    if (ended_) return;
    control_->cancel_flag().store(true);
    queue_.clear();
    current_done_ = nullptr;
    if (dialog_) dialog_->hide();
    QPointer<BackgroundTask> self(this);
    if (on_cancelled_) on_cancelled_();
    if (self) end();
}

void BackgroundTask::show_now(const QString& text) {
    text_ = text;
    if (dialog_) {
        dialog_->set_text(text);
        dialog_->repaint();
    }
    if (bar_) {
        bar_->showMessage(text);
        bar_->repaint();
    }
}

void BackgroundTask::hide_view() {
    timer_->stop();
    if (dialog_) dialog_->hide();
    drop_bar_cancel();
    if (bar_) bar_->clearMessage();
}

void BackgroundTask::redraw() {
    std::string said = control_->said();
    if (said.empty()) return;
    QString text = QString::fromStdString(said);
    if (text == text_) return;
    text_ = text;
    if (dialog_) dialog_->set_text(text);
    if (bar_) bar_->showMessage(text);
}

QString BackgroundTask::shown_text() const { return text_; }

QPushButton* BackgroundTask::bar_cancel() const { return bar_cancel_.data(); }

// Later: the button may be the one whose click ends the task.
void BackgroundTask::drop_bar_cancel() {
    if (!bar_cancel_) return;
    if (bar_) bar_->removeWidget(bar_cancel_);
    bar_cancel_->hide();
    bar_cancel_->deleteLater();
    bar_cancel_ = nullptr;
}

void BackgroundTask::end() {
    if (ended_) return;
    ended_ = true;
    timer_->stop();
    if (dialog_) {
        dialog_->hide();
        dialog_->deleteLater();
    }
    drop_bar_cancel();
    if (bar_) bar_->clearMessage();
    auto& tasks = registry();
    tasks.erase(std::remove(tasks.begin(), tasks.end(), this), tasks.end());
    QPointer<BackgroundTask> self(this);
    if (on_ended_) on_ended_();
    if (self) deleteLater();
}

int BackgroundTask::running() { return static_cast<int>(registry().size()); }

BackgroundTask* BackgroundTask::newest() {
    return registry().empty() ? nullptr : registry().back();
}

bool BackgroundTask::wait_idle(int timeout_ms) {
    if (running() == 0) return true;
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (running() == 0 || clock.elapsed() >= timeout_ms) loop.quit();
    });
    tick.start(5);
    loop.exec();
    return running() == 0;
}

int BackgroundTask::workers() { return worker_count().load(); }

ProgressDialog::ProgressDialog(QWidget* parent, const QString& title) : QDialog(parent) {
    setWindowTitle(title);
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(18, 16, 18, 14);
    lay->setSpacing(10);
    label = new QLabel(this);
    label->setWordWrap(true);
    label->setMinimumWidth(440);
    label->setTextFormat(Qt::PlainText);
    bar = new QProgressBar(this);
    bar->setRange(0, 0);  // busy: the length of the work is not known
    bar->setTextVisible(false);
    cancel_button = new QPushButton(QStringLiteral("Annulla"), this);
    cancel_button->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel_button);
    lay->addWidget(label);
    lay->addWidget(bar);
    lay->addLayout(buttons);
    connect(cancel_button, &QPushButton::clicked, this, &ProgressDialog::cancel_requested);
}

void ProgressDialog::set_text(const QString& text) { label->setText(text); }

QString ProgressDialog::text() const { return label->text(); }

// Esc and the window's close button: the same as "Annulla".
void ProgressDialog::reject() { emit cancel_requested(); }

}  // namespace rr
