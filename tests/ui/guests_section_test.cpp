// The guests' section of a booking, by keyboard as a user fills it, and its
// pictures at the window's usual and smallest sizes.
#include "ui/widgets/guests_section.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "app_fixture.h"
#include "base/clock.h"
#include "files/guest_import.h"
#include "model/guest_fixture.h"
#include "model/guests.h"
#include "ui/tabs/bookings_tab.h"
#include "ui/tabs/settings_tab.h"
#include "ui/widgets/alloggiati_actions.h"

namespace rr {
namespace {

class GuestsSectionTest : public test::AppFixture {
  protected:
    void SetUp() override {
        test::AppFixture::SetUp();
        dialogs::reset_test_state();
        test::load_alloggiati_tables(*store);
        const auto p = insert_property("Casa sul Lungotevere");
        store->run(
            "INSERT INTO bookings (property_id, guest, checkin, checkout, guests) "
            "VALUES (?, 'Prenotante', '2026-08-01', '2026-08-04', 3)",
            {p});
        booking = store->last_insert_id();
        app->refresh();
        tab = app->tab<BookingsTab>();
        ASSERT_TRUE(tab);
    }
    void TearDown() override {
        reset_clock();
        dialogs::reset_test_state();
        test::AppFixture::TearDown();
    }

    void show_tab() {
        window->show();
        for (QWidget* page : app->pages())
            if (page == tab || page->isAncestorOf(tab)) app->show_page(page);
        QApplication::processEvents();
    }

    GuestsWindow* open() {
        window->resize(1380, 860);
        show_tab();
        EXPECT_TRUE(tab->show_booking(booking));
        tab->guests_button->click();
        auto* w = tab->findChild<GuestsWindow*>();
        EXPECT_TRUE(w);
        if (w) {
            w->activateWindow();
            QApplication::setActiveWindow(w);
            QApplication::processEvents();
        }
        return w;
    }

    // Types a card field by field as the keyboard does: the text, then Tab.
    void type_card(GuestsSection* s, const std::vector<QString>& texts) {
        QWidget* w = s->e_role;
        w->setFocus();
        for (const QString& t : texts) {
            if (auto* c = qobject_cast<QComboBox*>(w)) {
                const int i = c->findText(t, Qt::MatchFixedString);
                ASSERT_GE(i, 0) << t.toStdString();
                c->setCurrentIndex(i);
            } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
                QTest::keyClicks(e, t);
                if (e->completer() && e->completer()->popup()->isVisible())
                    e->completer()->popup()->hide();
            }
            QTest::keyClick(w, Qt::Key_Tab);
            w = QApplication::focusWidget();
            ASSERT_TRUE(w);
        }
    }

    // Enter on a field: a list of completions open takes the first Enter.
    static void enter(QLineEdit* e) {
        if (e->completer() && e->completer()->popup()->isVisible())
            QTest::keyClick(e->completer()->popup(), Qt::Key_Return);
        QTest::keyClick(e, Qt::Key_Return);
    }

    test::TempDir keys;
    test::ScopedEnv xdg{"XDG_CONFIG_HOME", keys.path().string()};
    std::int64_t booking = 0;
    BookingsTab* tab = nullptr;
};

TEST_F(GuestsSectionTest, AFamilyTypedWithTabAndEnterIsSavedAfterItsChecks) {
    GuestsWindow* w = open();
    ASSERT_TRUE(w);
    GuestsSection* s = w->section;
    EXPECT_EQ(s->heading->text(),
              QString("Ospiti - Prenotazione %1 - Casa sul Lungotevere - arrivo 01/08/2026")
                  .arg(booking));
    EXPECT_TRUE(s->count_line->isVisibleTo(w));
    EXPECT_EQ(s->count_line->text(), "Ospiti inseriti: 0 su 3 della prenotazione.");

    // The head: every field in reading order, Enter on the last one adds it.
    type_card(s, {"Capo famiglia", "Bianchi", "Luca", "M", "02/05/1980", "ITALIA", "SAMONE (TN)",
                  "Italia", "PASSAPORTO ORDINARIO", "YA7654321", "ROMA (RM)"});
    QTest::keyClick(s->e_document_place, Qt::Key_Return);
    ASSERT_EQ(s->guests().size(), 1u);
    EXPECT_EQ(s->guests()[0].birth_comune, "404022165");
    EXPECT_EQ(s->guests()[0].birth_province, "TN");
    // The next card is a member, the cursor back on the surname.
    EXPECT_EQ(s->e_role->currentText(), "Familiare");
    EXPECT_EQ(QApplication::focusWidget(), s->e_surname);
    EXPECT_EQ(s->list->item(0, 2)->text(), "Bianchi");

    // Completion from the tables, picked with the arrows.
    QTest::keyClicks(s->e_surname, "Mueller");
    QTest::keyClicks(s->e_first_name, "Anna");
    s->e_sex->setCurrentText("F");
    QTest::keyClicks(s->e_birth_date, "09/07/1982");
    s->e_birth_state->setFocus();
    QTest::keyClicks(s->e_birth_state, "germ");
    QCompleter* c = s->e_birth_state->completer();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->completionCount(), 1);
    ASSERT_TRUE(c->popup()->isVisible());
    QTest::keyClick(c->popup(), Qt::Key_Down);
    QTest::keyClick(c->popup(), Qt::Key_Return);

    EXPECT_EQ(s->e_birth_state->text(), "GERMANIA");
    // That Enter took the completion only.
    EXPECT_EQ(s->guests().size(), 1u);
    QApplication::processEvents();
    QTest::keyClicks(s->e_citizenship, "GERMANIA");
    enter(s->e_citizenship);
    ASSERT_EQ(s->guests().size(), 2u);
    EXPECT_EQ(s->count_line->text(), "Ospiti inseriti: 2 su 3 della prenotazione.");

    // A member without citizenship is refused at save, named by position.
    QTest::keyClicks(s->e_surname, "Bianchi");
    QTest::keyClicks(s->e_first_name, "Sofia");
    QTest::keyClicks(s->e_birth_date, "30/01/2015");
    QTest::keyClicks(s->e_birth_comune, "milano");
    if (s->e_birth_comune->completer()->popup()->isVisible())
        s->e_birth_comune->completer()->popup()->hide();
    // Enter on a drop-down adds the card as well.
    s->e_sex->setCurrentText("F");
    QTest::keyClick(s->e_sex, Qt::Key_Return);
    ASSERT_EQ(s->guests().size(), 3u);
    EXPECT_FALSE(s->count_line->isVisibleTo(w));
    EXPECT_FALSE(s->save_guests_asked());
    ASSERT_FALSE(dialogs::shown().empty());
    EXPECT_EQ(dialogs::shown().back().kind, "warning");
    EXPECT_EQ(dialogs::shown().back().text, "Ospite 3: manca Cittadinanza.");
    EXPECT_EQ(guest_count(*store, booking), 0);

    // Fixed by selecting the card, then saved.
    s->list->selectRow(2);
    EXPECT_EQ(s->e_first_name->text(), "Sofia");
    EXPECT_EQ(s->e_birth_comune->text(), "MILANO (MI)");
    QTest::keyClicks(s->e_citizenship, "Italia");
    enter(s->e_citizenship);
    EXPECT_TRUE(s->save_guests_asked());
    EXPECT_EQ(dialogs::shown().back().text, "Ospiti salvati: 3");
    const auto saved = read_guests(*store, booking);
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[2].citizenship, test::ITALIA);
    EXPECT_EQ(saved[2].birth_state, test::ITALIA);
    EXPECT_EQ(saved[0].document_type, "PASSP");
    w->close();
}

TEST_F(GuestsSectionTest, SixGuestsByKeyboardAlone) {
    GuestsWindow* w = open();
    ASSERT_TRUE(w);
    GuestsSection* s = w->section;
    type_card(s, {"Capo gruppo", "Verdi", "Anna", "F", "01/01/1970", "Italia", "Roma (RM)",
                  "Italia", "Carta di identita'", "CA0000001", "Roma (RM)"});
    enter(s->e_document_place);
    for (const char* name : {"Uno", "Due", "Tre", "Quattro", "Cinque"}) {
        // The role is proposed: Tab over it, then the card.
        type_card(s,
                  {"Membro gruppo", "Dupont", name, "M", "04/04/1990", "Francia", "", "Francia"});
        enter(s->e_citizenship);
    }
    ASSERT_EQ(s->guests().size(), 6u);
    EXPECT_TRUE(s->save_guests_asked()) << dialogs::shown().back().text.toStdString();
    const auto saved = read_guests(*store, booking);
    ASSERT_EQ(saved.size(), 6u);
    EXPECT_EQ(saved[5].first_name, "Cinque");
    EXPECT_EQ(saved[5].role, ROLE_GROUP_MEMBER);
    EXPECT_EQ(saved[5].citizenship, test::FRANCIA);
    w->close();
}

TEST_F(GuestsSectionTest, TheBannerListsTheArrivalsToReportAndMarksThemSent) {
    set_clock_local(2026, 8, 2, 10, 0, 0);
    show_tab();
    tab->refresh_bookings();
    QApplication::processEvents();
    ASSERT_TRUE(tab->alloggiati_banner->isVisibleTo(tab))
        << tab->alloggiati_banner->text->text().toStdString();
    EXPECT_TRUE(tab->alloggiati_banner->text->text().startsWith("Da inviare alla Questura:\n"));
    EXPECT_TRUE(tab->alloggiati_banner->text->text().contains("entro il 02/08/2026"));
    // Long lines give way to the window's width, whole in the tooltip.
    EXPECT_EQ(tab->alloggiati_banner->text->minimumSizeHint().width(), 0);
    EXPECT_EQ(tab->alloggiati_banner->text->toolTip(), tab->alloggiati_banner->text->text());
    dialogs::queue_choice(0);
    tab->alloggiati_banner->sent_button->click();
    // No card entered yet: nothing marked, the arrival stays due.
    EXPECT_EQ(dialogs::shown().back().text, "Schedine segnate come inviate: 0");
    save_guests(*store, booking,
                {test::italian_head(ROLE_SINGLE, "Rossi", "Mario", 1, "1975-03-15", "CA1234567")});
    dialogs::queue_choice(0);
    tab->alloggiati_banner->sent_button->click();
    EXPECT_EQ(dialogs::shown().back().text, "Schedine segnate come inviate: 1");
    QApplication::processEvents();
    EXPECT_TRUE(tab->isVisible());
    EXPECT_FALSE(tab->alloggiati_banner->isVisibleTo(tab))
        << tab->alloggiati_banner->text->text().toStdString();
    reset_clock();
}

TEST_F(GuestsSectionTest, AlloggiatiWebWritesTheFileOfTodayOrYesterday) {
    set_clock_local(2026, 8, 2, 10, 0, 0);
    save_guests(*store, booking,
                {test::italian_head(ROLE_SINGLE, "Rossi", "Mario", 1, "1975-03-15", "CA1234567")});
    const auto file = dir / "alloggiati.txt";
    dialogs::queue_choice(1);  // yesterday
    dialogs::queue_file(QString::fromStdString(file.string()));
    tab->alloggiati_button->click();
    const auto& shown = dialogs::shown();
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown[0].options,
              (QStringList{"Arrivi di oggi (02/08/2026)", "Arrivi di ieri (01/08/2026)"}));
    EXPECT_EQ(shown[1].text, "alloggiati_2026-08-01.txt");
    EXPECT_EQ(shown.back().text,
              "Schedine scritte: 1\nCarica il file sul portale Alloggiati Web, poi usa \"Segna "
              "come inviate\".");
    EXPECT_EQ(std::filesystem::file_size(file), 168u);
    // Today has no arrival: the reason, no file.
    dialogs::clear_shown();
    dialogs::queue_choice(0);
    tab->alloggiati_button->click();
    EXPECT_EQ(dialogs::shown().back().kind, "warning");
    EXPECT_EQ(dialogs::shown().back().text,
              "Nessuna schedina da inviare per gli arrivi del 02/08/2026.");
    reset_clock();
}

TEST_F(GuestsSectionTest, TablesImportedFromTheSettings) {
    store->run("DELETE FROM alloggiati_places");
    store->run("DELETE FROM alloggiati_imports");
    auto* settings = app->tab<SettingsTab>();
    ASSERT_TRUE(settings);
    settings->alloggiati_tables->show_status();
    EXPECT_EQ(settings->alloggiati_tables->status->text(), "Tabelle non ancora importate.");
    dialogs::queue_file(QString::fromStdString(test::alloggiati_data("Luoghi.csv").string()));
    dialogs::queue_answer(true);
    dialogs::queue_file(
        QString::fromStdString(test::alloggiati_data("Tipi_Documento.csv").string()));
    dialogs::queue_answer(false);
    settings->alloggiati_tables->import_button->click();
    EXPECT_EQ(dialogs::shown().back().kind, "information");
    EXPECT_EQ(dialogs::shown().back().text, "Luoghi: 11 (di cui 2 soppressi)\nTipi_Documento: 3");
    EXPECT_TRUE(
        settings->alloggiati_tables->status->text().contains("Luoghi 11, Tipi_Documento 3"));
}

TEST_F(GuestsSectionTest, Screenshots) {
    const QByteArray out = qgetenv("RR_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "RR_SCREENSHOT_DIR not set";
    std::vector<Guest> six = {test::italian_head(ROLE_GROUP_HEAD, "Della Rovere Bianchi",
                                                 "Maria Antonietta", 2, "1970-01-01", "CA1234567")};
    for (const char* name : {"Dupont", "Müller", "García Márquez", "O'Connor", "Kowalski"})
        six.push_back(test::foreign_member(ROLE_GROUP_MEMBER, name, "Jean-Baptiste", 1,
                                           "1990-04-04", test::FRANCIA));
    save_guests(*store, booking, six);
    set_clock_local(2026, 8, 2, 10, 0, 0);
    GuestsWindow* w = open();
    ASSERT_TRUE(w);
    w->section->list->selectRow(0);
    for (QSize screen : {QSize(1380, 860), QSize(1150, 720)}) {
        window->resize(screen);
        w->resize(screen - QSize(40, 60));
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        const QString tag = QString("%1x%2").arg(screen.width()).arg(screen.height());
        EXPECT_TRUE(w->grab().save(QString::fromUtf8(out) + "/guests_" + tag + ".png"));
        EXPECT_TRUE(
            window->grab().save(QString::fromUtf8(out) + "/bookings_register_" + tag + ".png"));
    }
    w->close();
    // The settings with the tables imported.
    auto* settings = app->tab<SettingsTab>();
    ASSERT_TRUE(settings);
    for (QWidget* page : app->pages())
        if (page == settings || page->isAncestorOf(settings)) app->show_page(page);
    settings->alloggiati_tables->show_status();
    for (QSize screen : {QSize(1380, 860), QSize(1150, 720)}) {
        window->resize(screen);
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        const QString tag = QString("%1x%2").arg(screen.width()).arg(screen.height());
        EXPECT_TRUE(
            window->grab().save(QString::fromUtf8(out) + "/settings_register_" + tag + ".png"));
    }
    reset_clock();
}

}  // namespace
}  // namespace rr
