// The sanitizers see our faults wherever they start: a block lost, or a
// value raced on, by a slot that a timer runs (as every flow of the window
// is run, below Qt's frames) is reported with the options and suppressions
// the tests run with. Each check runs its fault in a child program: this
// test program again, in the child's role.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "support/temp_dir.h"

namespace rr {
namespace {

constexpr const char* CHILD = "RR_SANITIZER_CHECK_CHILD";

// Loses the block: the leak to be found. Apart, so that it is named in the
// report.
[[gnu::noinline]] void lose_a_block_in_a_timer_slot() {
    char* p = new char[4242];
    p[0] = 1;
    // The pointer goes nowhere.
}

std::string shell_quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct Child {
    int status = -1;
    std::string out;  // stdout and stderr
};

// The running test again in a program of its own, in the child's role,
// with env (assignments for the shell) before the rest of the environment.
Child run_child(const std::string& env) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string cmd = std::string(CHILD) + "=1 " + env + " " +
                      shell_quote(QCoreApplication::applicationFilePath().toStdString()) +
                      " --gtest_filter=" + info->test_suite_name() + "." + info->name() + " 2>&1";
    Child c;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return c;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) c.out.append(buf, n);
    c.status = pclose(p);
    return c;
}

TEST(LeakCheck, ALeakOfOursReachedThroughAQTimerIsReported) {
    if (std::getenv(CHILD)) {
        // The child: a timer's slot loses blocks, then the program ends and
        // the leak check runs. Several, so that a stale copy of one pointer
        // left on the stack cannot hide them all.
        bool fired = false;
        QTimer::singleShot(0, [&fired] {
            for (int i = 0; i < 16; ++i) lose_a_block_in_a_timer_slot();
            fired = true;
        });
        QElapsedTimer clock;
        clock.start();
        while (!fired && clock.elapsed() < 10000) QCoreApplication::processEvents();
        ASSERT_TRUE(fired);
        return;
    }
#ifndef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "no leak check in this build";
#endif
    // With the leak check's suppressions from the file supp.
    auto with = [](const std::string& supp) {
        std::string asan = qEnvironmentVariable("ASAN_OPTIONS").toStdString();
        return "ASAN_OPTIONS=" + shell_quote(asan + (asan.empty() ? "" : ":") + "detect_leaks=1") +
               " LSAN_OPTIONS=" + shell_quote("suppressions=" + supp);
    };
    Child ours = run_child(with(RR_LSAN_SUPPRESSIONS));
    EXPECT_NE(ours.status, 0);
    EXPECT_NE(ours.out.find("ERROR: LeakSanitizer: detected memory leaks"), std::string::npos)
        << ours.out;
    EXPECT_NE(ours.out.find("byte(s) in"), std::string::npos);
    EXPECT_NE(ours.out.find("lose_a_block_in_a_timer_slot"), std::string::npos) << ours.out;

    // The same leak carries a frame of Qt below ours: suppressing any stack
    // with such a frame, as a whole-library rule does, would hide it.
    test::TempDir dir;
    const std::string broad = (dir / "broad.supp").string();
    std::ofstream(broad) << "leak:libQt6Core\n";
    Child hidden = run_child(with(broad));
    EXPECT_EQ(hidden.status, 0) << hidden.out;
    EXPECT_EQ(hidden.out.find("lose_a_block_in_a_timer_slot"), std::string::npos) << hidden.out;
}

int raced_on = 0;

[[gnu::noinline]] void write_from_a_thread() { raced_on = 1; }
[[gnu::noinline]] int read_in_a_timer_slot() { return raced_on; }

TEST(RaceCheck, ARaceOfOursReachedThroughAQTimerIsReported) {
    if (std::getenv(CHILD)) {
        // The child: a thread writes, a timer's slot reads after it without
        // any ordering between the two (the flag is relaxed), so the race is
        // there on every run, whatever the timing.
        std::atomic<bool> written{false};
        std::thread writer([&] {
            write_from_a_thread();
            written.store(true, std::memory_order_relaxed);
        });
        int seen = -1;
        QTimer::singleShot(0, [&] {
            while (!written.load(std::memory_order_relaxed)) std::this_thread::yield();
            seen = read_in_a_timer_slot();
        });
        QElapsedTimer clock;
        clock.start();
        while (seen < 0 && clock.elapsed() < 10000) QCoreApplication::processEvents();
        writer.join();
        EXPECT_EQ(seen, 1);
        return;
    }
#ifndef __SANITIZE_THREAD__
    GTEST_SKIP() << "no race check in this build";
#endif
    // The options of this run (TSAN_OPTIONS, with its suppressions) pass on.
    Child c = run_child("");
    EXPECT_NE(c.status, 0);
    EXPECT_NE(c.out.find("WARNING: ThreadSanitizer: data race"), std::string::npos) << c.out;
    EXPECT_NE(c.out.find("write_from_a_thread"), std::string::npos) << c.out;
    EXPECT_NE(c.out.find("read_in_a_timer_slot"), std::string::npos) << c.out;

    // The reading side stands on a frame of Qt: a whole-library rule would
    // hide the race.
    test::TempDir dir;
    const std::string broad = (dir / "broad.supp").string();
    std::ofstream(broad) << "race:libQt6Core\n";
    Child hidden = run_child("TSAN_OPTIONS=" + shell_quote("suppressions=" + broad));
    EXPECT_EQ(hidden.status, 0) << hidden.out;
    EXPECT_EQ(hidden.out.find("ThreadSanitizer"), std::string::npos) << hidden.out;
}

}  // namespace
}  // namespace rr
