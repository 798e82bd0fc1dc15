// GUI tests run headless: one application object for the whole run, and
// every dialog answered through the test mode.
#include <gtest/gtest.h>

#include <QApplication>

#include "ui/dialogs.h"
#include "ui/style.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    rr::style::apply(app);
    rr::dialogs::set_test_mode(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
