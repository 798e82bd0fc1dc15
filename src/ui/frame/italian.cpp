#include "ui/frame/italian.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QTreeView>
#include <cstring>

namespace rr {

namespace {

// Texts of Qt that qtbase_it.qm (Qt 6.4) does not translate: the type column
// of the file dialog comes from a context added in Qt 6.
class ItalianGaps : public QTranslator {
  public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* = nullptr,
                      int = -1) const override {
        if (!context || !source || std::strcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        static const std::pair<const char*, const char*> words[] = {
            {"Folder", "Cartella"}, {"Directory", "Cartella"},    {"File Folder", "Cartella"},
            {"Drive", "Unità"},     {"%1 File", "File %1"},       {"File", "File"},
            {"Alias", "Alias"},     {"Shortcut", "Collegamento"}, {"Unknown", "Sconosciuto"},
        };
        for (const auto& [en, it] : words)
            if (std::strcmp(source, en) == 0) return QString::fromUtf8(it);
        return {};
    }
};

// The size and date columns of the file system model, in the default
// (Italian) locale rather than the system's.
class ItalianFileColumns : public QIdentityProxyModel {
  public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override {
        auto* fs = qobject_cast<QFileSystemModel*>(sourceModel());
        if (fs && role == Qt::DisplayRole && (index.column() == 1 || index.column() == 3)) {
            const QModelIndex s = mapToSource(index);
            if (index.column() == 3)
                return QLocale().toString(fs->lastModified(s), QStringLiteral("dd/MM/yyyy HH:mm"));
            if (fs->isDir(s)) return QString();
            return QLocale().formattedDataSize(fs->size(s));
        }
        return QIdentityProxyModel::data(index, role);
    }
};

}  // namespace

void italian_file_columns(QFileDialog& dialog) {
    dialog.setProxyModel(new ItalianFileColumns(&dialog));
    // Size, type and date whole; the name takes the rest.
    if (auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* h = view->header();
        h->setStretchLastSection(false);
        h->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int c = 1; c < 4; ++c) h->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    }
}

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
    // Installed after Qt's: asked first, it answers only for what Qt's lacks.
    auto* gaps = new ItalianGaps(&app);
    gaps->setObjectName(QStringLiteral("qt_italian_gaps"));
    QCoreApplication::installTranslator(gaps);
    return true;
}

}  // namespace rr
