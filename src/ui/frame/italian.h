// An Italian desktop: Qt's own texts (file dialogs, the fields' context
// menus, standard buttons) from Qt's Italian translation, and Italian forms
// for the widgets that show numbers and dates.
#pragma once

#include <QString>

class QCoreApplication;
class QFileDialog;

namespace rr {

// Qt's Italian translation file (qtbase_it.qm) in Qt's translations folder.
QString qt_italian_file();

// Sets the Italian locale and installs Qt's Italian translation on app, once.
// False when the translation file is missing or unreadable: Qt's own texts
// then stay English.
// With it, a few texts of Qt that its Italian translation lacks (the type
// of a folder in the file dialog) from a small catalogue of ours.
bool install_italian(QCoreApplication& app);

// Qt's own file dialog (the one used without a desktop's) shows sizes and
// dates in the system's locale, which may be English on an Italian
// desktop: this one shows them in the program's Italian.
void italian_file_columns(QFileDialog& dialog);

}  // namespace rr
