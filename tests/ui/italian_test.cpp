// Qt's own texts in Italian after the program's start-up set-up: the file
// dialogs, the standard buttons and the fields' context menus.
#include "ui/frame/italian.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <memory>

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

}  // namespace
}  // namespace rr
