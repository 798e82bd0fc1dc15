// An Italian desktop: Qt's own texts (file dialogs, the fields' context
// menus, standard buttons) from Qt's Italian translation, and Italian forms
// for the widgets that show numbers and dates.
#pragma once

#include <QString>

class QCoreApplication;

namespace rr {

// Qt's Italian translation file (qtbase_it.qm) in Qt's translations folder.
QString qt_italian_file();

// Sets the Italian locale and installs Qt's Italian translation on app, once.
// False when the translation file is missing or unreadable: Qt's own texts
// then stay English.
bool install_italian(QCoreApplication& app);

}  // namespace rr
