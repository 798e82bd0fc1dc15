// The leak check sees a leak of ours wherever it starts: a block lost by a
// slot that a timer runs (as every flow of the window is run, below Qt's
// frames) is reported with the suppressions the tests use.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace rr {
namespace {

constexpr const char* TEST_NAME = "LeakCheck.ALeakOfOursReachedThroughAQTimerIsReported";
constexpr const char* CHILD = "RR_LEAK_CHECK_CHILD";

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

// This test again in a program of its own, in the child's role, with the
// leak check's suppressions from the file supp.
Child run_child(const std::string& supp) {
    std::string asan = qEnvironmentVariable("ASAN_OPTIONS").toStdString();
    std::string cmd = std::string(CHILD) + "=1 ASAN_OPTIONS=" +
                      shell_quote(asan + (asan.empty() ? "" : ":") + "detect_leaks=1") +
                      " LSAN_OPTIONS=" + shell_quote("suppressions=" + supp) + " " +
                      shell_quote(QCoreApplication::applicationFilePath().toStdString()) +
                      " --gtest_filter=" + TEST_NAME + " 2>&1";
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
    Child ours = run_child(RR_LSAN_SUPPRESSIONS);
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
    Child hidden = run_child(broad);
    EXPECT_EQ(hidden.status, 0) << hidden.out;
    EXPECT_EQ(hidden.out.find("lose_a_block_in_a_timer_slot"), std::string::npos) << hidden.out;
}

}  // namespace
}  // namespace rr
