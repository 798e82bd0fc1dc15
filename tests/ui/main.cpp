// GUI tests run headless: one application object for the whole run, and
// every dialog answered through the test mode.
#include <gtest/gtest.h>

#include <QApplication>

#include "ui/frame/dialogs.h"
#include "ui/frame/italian.h"
#include "ui/frame/style.h"
#include "ui/widgets/month_dialog.h"

namespace {

// Every test starts with no queued answer, file name or month choice and no
// recorded dialog, whatever the test before it left behind.
class ResetDialogs : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        rr::dialogs::reset_test_state();
        rr::MonthDialog::set_test_mode(true);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // As the program starts: Qt's own texts in Italian where installed.
    rr::install_italian(app);
    rr::style::apply(app);
    rr::dialogs::set_test_mode(true);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetDialogs);
    return RUN_ALL_TESTS();
}
