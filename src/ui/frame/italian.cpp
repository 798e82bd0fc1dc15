#include "ui/frame/italian.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace rr {

QString qt_italian_file() {
    return QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        .filePath(QStringLiteral("qtbase_it.qm"));
}

bool install_italian(QCoreApplication& app) {
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    // Installed once per application object, whoever asks again.
    if (app.findChild<QTranslator*>(QStringLiteral("qt_italian"), Qt::FindDirectChildrenOnly))
        return true;
    auto* t = new QTranslator(&app);
    t->setObjectName(QStringLiteral("qt_italian"));
    if (!t->load(qt_italian_file()) || !QCoreApplication::installTranslator(t)) {
        delete t;
        return false;
    }
    return true;
}

}  // namespace rr
