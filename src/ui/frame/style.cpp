#include "ui/frame/style.h"

#include <QApplication>
#include <QFont>

namespace rr::style {

QString sheet() {
    return QStringLiteral(R"(
QMainWindow, QWidget#rrTab { background: %1; }
QWidget#rrHeader { background: %2; }
QLabel#rrHeaderTitle { color: white; font-family: "%5"; font-size: 22pt; font-weight: bold; background: transparent; }
QLabel#rrHeaderSubtitle { color: %4; background: transparent; }
QLabel#rrHeading { color: %2; font-weight: bold; font-size: 12pt; }
QLabel#rrSecondary { color: %3; }
QFrame#rrBox, QGroupBox#rrBox { background: white; border: 1px solid #d6dde8; border-radius: 4px; }
QLabel { color: %2; }
QTableView { background: white; border: 1px solid #d6dde8; gridline-color: #e2e8f0; }
QHeaderView::section { background: #e8eef7; color: %2; border: none; border-right: 1px solid #d6dde8; padding: 3px; }
QHeaderView[sortable="true"]::up-arrow, QHeaderView[sortable="true"]::down-arrow { subcontrol-origin: padding; subcontrol-position: center right; width: 9px; height: 9px; }
)")
        .arg(BG, NAVY, SUBTLE, HEADER_SUB, FONT);
}

void apply(QApplication& app) {
    QFont f(FONT);
    f.setPointSize(10);
    app.setFont(f);
    app.setStyleSheet(sheet());
}

}  // namespace rr::style
