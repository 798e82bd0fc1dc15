#include "app/headless_pdf.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QString>
#include <memory>

#include "reports/pdf/pdf_report.h"

namespace rr {

namespace {

// The PDF writer measures text with Qt's fonts, which need a GUI
// application; headless it runs on the offscreen platform.
std::unique_ptr<QGuiApplication> gui_for_pdf() {
    if (QCoreApplication::instance()) return nullptr;
    static char name[] = "rorora-rovorez";
    static char platform_flag[] = "-platform";
    static char platform[] = "offscreen";
    static char* argv[] = {name, platform_flag, platform, nullptr};
    static int argc = 3;
    return std::make_unique<QGuiApplication>(argc, argv);
}

}  // namespace

void write_pdf_headless(const ReportDoc& doc, const std::string& file) {
    auto gui = gui_for_pdf();
    write_pdf(doc, QString::fromStdString(file));
}

}  // namespace rr
