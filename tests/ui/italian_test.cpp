// Qt's own texts in Italian after the program's start-up set-up: the file
// dialogs, the standard buttons and the fields' context menus.
#include "ui/frame/italian.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeView>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "support/temp_dir.h"
#include "ui/frame/dialogs.h"

namespace rr {
namespace {

class ItalianDesktop : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!QFileInfo::exists(qt_italian_file()))
            GTEST_SKIP() << "Qt's Italian translation is not installed ("
                         << qt_italian_file().toStdString()
                         << "): install the Debian package qt6-translations-l10n";
        ASSERT_TRUE(install_italian(*qApp));
    }
};

QStringList button_texts(QWidget* w) {
    QStringList out;
    for (QPushButton* b : w->findChildren<QPushButton*>()) out << b->text().remove('&');
    return out;
}

TEST_F(ItalianDesktop, FileDialogsSpeakItalian) {
    QFileDialog open(nullptr, QStringLiteral("Importa CSV"));
    open.setOption(QFileDialog::DontUseNativeDialog);
    open.setAcceptMode(QFileDialog::AcceptOpen);
    auto* box = open.findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->button(QDialogButtonBox::Cancel)->text().remove('&'), "Annulla");
    EXPECT_TRUE(button_texts(&open).contains("Apri"))
        << button_texts(&open).join(", ").toStdString();

    QFileDialog save(nullptr, QStringLiteral("Esporta PDF"));
    save.setOption(QFileDialog::DontUseNativeDialog);
    save.setAcceptMode(QFileDialog::AcceptSave);
    EXPECT_TRUE(button_texts(&save).contains("Salva"))
        << button_texts(&save).join(", ").toStdString();

    QStringList labels;
    for (QLabel* l : open.findChildren<QLabel*>()) labels << l->text().remove('&');
    EXPECT_FALSE(labels.contains("Look in:")) << labels.join(", ").toStdString();
    EXPECT_FALSE(labels.contains("File name:")) << labels.join(", ").toStdString();
}

TEST_F(ItalianDesktop, StandardButtonsAndFieldMenus) {
    QDialogButtonBox box(QDialogButtonBox::Save | QDialogButtonBox::Cancel |
                         QDialogButtonBox::Close);
    EXPECT_EQ(box.button(QDialogButtonBox::Save)->text().remove('&'), "Salva");
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove('&'), "Annulla");
    EXPECT_EQ(box.button(QDialogButtonBox::Close)->text().remove('&'), "Chiudi");

    QLineEdit field;
    field.setText(QStringLiteral("testo"));
    std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    QStringList entries;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) entries << a->text().remove('&').section('\t', 0, 0);
    EXPECT_TRUE(entries.contains("Copia")) << entries.join(", ").toStdString();
    EXPECT_TRUE(entries.contains("Incolla")) << entries.join(", ").toStdString();
    EXPECT_FALSE(entries.contains("Copy"));

    EXPECT_EQ(QLocale().language(), QLocale::Italian);
}

// Every text of Qt's own file dialog over a folder with a subfolder and a
// file, in the detailed view: the headings, the type and size of each entry
// and its date, the buttons, the labels, the tooltips of the tool buttons.
QStringList file_dialog_texts(QFileDialog& d) {
    QStringList out;
    for (QLabel* l : d.findChildren<QLabel*>()) out << l->text().remove('&');
    for (QAbstractButton* b : d.findChildren<QAbstractButton*>())
        out << b->text().remove('&') << b->toolTip();
    for (QComboBox* c : d.findChildren<QComboBox*>())
        for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
    for (QTreeView* v : d.findChildren<QTreeView*>()) {
        QAbstractItemModel* m = v->model();
        for (int c = 0; c < m->columnCount(v->rootIndex()); ++c)
            out << m->headerData(c, Qt::Horizontal).toString();
        for (int r = 0; r < m->rowCount(v->rootIndex()); ++r)
            for (int c = 0; c < m->columnCount(v->rootIndex()); ++c)
                out << m->index(r, c, v->rootIndex()).data().toString();
    }
    out.removeAll(QString());
    return out;
}

TEST_F(ItalianDesktop, FileDialogDetailsHaveNoEnglishWord) {
    test::TempDir dir;
    std::filesystem::create_directory(dir / "Liquidazioni");
    std::ofstream(dir / "prenotazioni.csv") << "immobile;checkin\n";
    QFileDialog d(nullptr, QStringLiteral("Importa CSV"));
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setViewMode(QFileDialog::Detail);
    italian_file_columns(d);
    d.setDirectory(QString::fromStdString(dir.path().string()));
    d.show();
    // The folder is read off the window's thread: wait for its two entries.
    auto* view = d.findChild<QTreeView*>();
    ASSERT_TRUE(view);
    for (int i = 0; i < 500 && view->model()->rowCount(view->rootIndex()) < 2; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(view->model()->rowCount(view->rootIndex()), 2);
    const QStringList texts = file_dialog_texts(d);
    const QRegularExpression english(QStringLiteral(
        "\\b(Folder|File Folder|bytes|Size|Type|Date Modified|Name|Look in|File name|Files of "
        "type|Back|Forward|Parent Directory|Create New Folder|List View|Detail View|Open|Save|"
        "Cancel|January|February|March|April|May|June|July|August|September|October|November|"
        "December|Jan|Feb|Mar|Apr|Jun|Jul|Aug|Sep|Oct|Nov|Dec|Monday|Sunday)\\b"));
    QStringList found;
    for (const QString& t : texts)
        if (english.match(t).hasMatch()) found << t;
    EXPECT_TRUE(found.isEmpty()) << found.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Cartella"))) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("17 byte"))) << texts.join(" | ").toStdString();
    d.close();
}

// The dialog layer's own file dialog (test mode off): Qt's dialog with the
// Italian columns, starting where asked, giving back the file chosen.
TEST_F(ItalianDesktop, TheOpenDialogOfTheProgramHasTheItalianColumns) {
    test::TempDir dir;
    std::ofstream(dir / "prenotazioni.csv") << "immobile;checkin\n";
    const QString folder = QString::fromStdString(dir.path().string());
    // The folder of a file chosen before: where the next dialog starts.
    dialogs::queue_file(folder + "/prima.csv");
    dialogs::open_file(nullptr, QStringLiteral("Importa CSV"), QString());
    dialogs::set_test_mode(false);
    QStringList texts;
    // Once the dialog is in sight (its own event loop runs this).
    std::function<void()> answer = [&] {
        QFileDialog* d = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<QFileDialog*>(w); f && f->isVisible()) d = f;
        if (!d) {
            QTimer::singleShot(0, answer);
            return;
        }
        d->setViewMode(QFileDialog::Detail);
        auto* view = d->findChild<QTreeView*>();
        for (int i = 0; i < 500 && view && view->model()->rowCount(view->rootIndex()) < 1; ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        texts = file_dialog_texts(*d);
        if (!qgetenv("RR_SCREENSHOT_DIR").isEmpty())
            d->grab().save(QString::fromUtf8(qgetenv("RR_SCREENSHOT_DIR")) + "/file_dialog.png");
        // Typed as the user does, then "Apri".
        if (auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->setText(QStringLiteral("prenotazioni.csv"));
        QMetaObject::invokeMethod(d, "accept");
    };
    QTimer::singleShot(0, answer);
    const QString chosen = dialogs::open_file(nullptr, QStringLiteral("Importa CSV"),
                                              QStringLiteral("File CSV (*.csv);;Tutti i file (*)"));
    dialogs::set_test_mode(true);
    EXPECT_EQ(chosen, folder + "/prenotazioni.csv");
    EXPECT_TRUE(texts.contains(QStringLiteral("17 byte"))) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains(folder)) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("File CSV (*.csv)")))
        << texts.join(" | ").toStdString();
}

}  // namespace
}  // namespace rr
