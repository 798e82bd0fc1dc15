// The worker threads of the window: jobs queued on a task wait their turn
// instead of replacing one another, "Annulla" drops the ones still queued,
// and the program's end stops and joins a worker that is inside a request.
#include "ui/frame/background_task.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/session.h"
#include "net/fake_server.h"
#include "net/http.h"
#include "store/store.h"
#include "support/temp_dir.h"
#include "ui/frame/dialogs.h"

namespace rr {
namespace {

// Runs the event loop until cond holds or 10 s have passed.
bool wait_until(const std::function<bool()>& cond) {
    QElapsedTimer clock;
    clock.start();
    while (!cond() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return cond();
}

// A gate that a worker waits at until the test opens it.
class Gate {
  public:
    void wait() {
        std::unique_lock lock(m_);
        ++waiting_;
        cv_.notify_all();
        cv_.wait(lock, [&] { return open_; });
    }
    void open() {
        std::lock_guard lock(m_);
        open_ = true;
        cv_.notify_all();
    }
    int waiting() {
        std::lock_guard lock(m_);
        return waiting_;
    }

  private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
    int waiting_ = 0;
};

class BackgroundTaskTest : public ::testing::Test {
  protected:
    ~BackgroundTaskTest() override {
        gate.open();
        wait_until([] { return BackgroundTask::workers() == 0; });
    }
    // A job that records its name when it runs, and again when done.
    BackgroundTask* queue(BackgroundTask* t, const std::string& name, bool gated = false) {
        return t->then<std::string>(
            [this, name, gated](TaskControl&) {
                if (gated) gate.wait();
                std::lock_guard lock(m);
                worked.push_back(name);
                return name;
            },
            [this](Finished<std::string>& r) { done.push_back(r.get()); });
    }

    QObject owner;
    Gate gate;
    std::mutex m;
    std::vector<std::string> worked;  // worker side, under m
    std::vector<std::string> done;    // interface side
};

// A second and a third job queued while the first runs once replaced one
// another: only the last queued ran.
TEST_F(BackgroundTaskTest, JobsQueuedWhileOneRunsRunAfterItInOrder) {
    auto* t = BackgroundTask::with_status_bar(&owner, nullptr, QStringLiteral("Prova"));
    queue(t, "primo", true);
    ASSERT_TRUE(wait_until([&] { return gate.waiting() == 1; }));
    queue(t, "secondo");
    queue(t, "terzo");
    EXPECT_EQ(t->queued(), 2);
    EXPECT_TRUE(done.empty());
    gate.open();
    ASSERT_TRUE(BackgroundTask::wait_idle(10000));
    EXPECT_EQ(done, (std::vector<std::string>{"primo", "secondo", "terzo"}));
    std::lock_guard lock(m);
    EXPECT_EQ(worked, done);
}

// A job that queues the next from its done runs it after those already
// queued.
TEST_F(BackgroundTaskTest, AJobQueuedFromDoneComesAfterTheQueuedOnes) {
    auto* t = BackgroundTask::with_status_bar(&owner, nullptr, QStringLiteral("Prova"));
    t->then<std::string>(
        [this](TaskControl&) {
            gate.wait();
            return std::string("primo");
        },
        [this, t](Finished<std::string>& r) {
            done.push_back(r.get());
            queue(t, "dal primo");
        });
    ASSERT_TRUE(wait_until([&] { return gate.waiting() == 1; }));
    queue(t, "secondo");
    gate.open();
    ASSERT_TRUE(BackgroundTask::wait_idle(10000));
    EXPECT_EQ(done, (std::vector<std::string>{"primo", "secondo", "dal primo"}));
}

TEST_F(BackgroundTaskTest, AnnullaDropsTheJobsStillQueued) {
    auto* t = BackgroundTask::with_status_bar(&owner, nullptr, QStringLiteral("Prova"));
    bool cancelled = false;
    t->on_cancelled([&] { cancelled = true; });
    queue(t, "primo", true);
    ASSERT_TRUE(wait_until([&] { return gate.waiting() == 1; }));
    queue(t, "secondo");
    t->cancel();
    EXPECT_TRUE(cancelled);
    gate.open();
    ASSERT_TRUE(wait_until([] { return BackgroundTask::workers() == 0; }));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(done.empty());
    std::lock_guard lock(m);
    EXPECT_EQ(worked, (std::vector<std::string>{"primo"}));
}

// The window closed while a worker waits inside a request for an answer
// that does not come: the end of the program stops the request and joins
// the worker before anything is torn down.
TEST(ProgramEnd, StopsAndJoinsAWorkerInsideARequest) {
    dialogs::clear_shown();
    test::TempDir home;
    test::ScopedEnv env{"LOCALAPPDATA", home.path().string()};
    test::FakeServer server;
    // Blanks a moment, the answer only when the test releases it.
    server.answer("/lenta", test::Answer{200, "{}", {}, false, true});
    auto failure = std::make_shared<std::string>();
    bool finished = false;
    {
        Session session(Store::default_file(), {Date{2025, 4, 7}, 0xEF53});
        ASSERT_TRUE(session.open());
        auto* t =
            BackgroundTask::with_status_bar(session.window(), nullptr, QStringLiteral("Richiesta"));
        const std::string url = server.base() + "/lenta";
        t->then<int>(
            [url, failure](TaskControl& tc) {
                net::GetOptions opt;
                opt.abort = &tc.cancel_flag();
                try {
                    return static_cast<int>(net::http_get(url, {}, opt).status);
                } catch (const net::NetError& e) {
                    *failure = e.what();
                    return -1;
                }
            },
            [&finished](Finished<int>&) { finished = true; });
        ASSERT_TRUE(wait_until([&] { return !server.requests().empty(); }));
        EXPECT_EQ(BackgroundTask::workers(), 1);
    }
    // Joined: nothing runs any more, and the result was never delivered.
    EXPECT_EQ(BackgroundTask::workers(), 0);
    EXPECT_EQ(*failure, net::CANCELLED);
    EXPECT_FALSE(finished);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_FALSE(finished);
    server.release();
}

}  // namespace
}  // namespace rr
