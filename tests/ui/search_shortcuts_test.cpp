// The window's habits: the "Cerca" fields of the booking and expense lists
// and the keyboard commands, pressed on the window as a user does.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include "app_fixture.h"
#include "base/dates.h"
#include "ui/models/booking_table_model.h"
#include "ui/models/expense_table_model.h"
#include "ui/tabs/bookings_tab.h"
#include "ui/tabs/expenses_tab.h"
#include "ui/tabs/properties_tab.h"

namespace rr {
namespace {

using Ids = std::vector<std::int64_t>;

class HabitsTest : public test::AppFixture {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        blu = insert_property("Casa Blu");
        verde = insert_property("Villa Verde");
        const std::string y = std::to_string(today().year);
        book(blu, "Mario Rossi", "Airbnb", y + "-03-01");
        book(blu, "Élodie Durand", "Booking", y + "-04-01");
        book(verde, "Anna Rossini", "Diretto", y + "-05-01");
        book(verde, "Luca Bianchi", "airbnb", y + "-06-01");
        expense(blu, "Caldaia nuova");
        expense(verde, "Lenzuola");
        expense(std::nullopt, "IMU");
        app->refresh();
        bookings = app->tab<BookingsTab>();
        expenses = app->tab<ExpensesTab>();
    }

    void book(std::int64_t pid, const std::string& guest, const std::string& platform,
              const std::string& checkin) {
        store->run(
            "INSERT INTO bookings (property_id, platform, guest, checkin, checkout, gross, "
            "guests, adults_taxable) VALUES (?, ?, ?, ?, ?, 100, 2, 2)",
            {Value(static_cast<long long>(pid)), platform, guest, checkin,
             checkin.substr(0, 8) + "05"});
    }
    void expense(std::optional<std::int64_t> pid, const std::string& description) {
        store->run(
            "INSERT INTO expenses (property_id, date, category, description, amount, charged_to) "
            "VALUES (?, '2025-01-10', 'Varie', ?, 10, 'owner')",
            {pid ? Value(static_cast<long long>(*pid)) : Value(), description});
    }

    // Guests of the booking list, top to bottom.
    QStringList guests() {
        QStringList out;
        BookingTableModel* m = bookings->list_model();
        for (int r = 0; r < m->rowCount(); ++r) out << m->index(r, 3).data().toString();
        out.sort();
        return out;
    }
    QStringList descriptions() {
        QStringList out;
        ExpenseTableModel* m = expenses->list_model();
        for (int r = 0; r < m->rowCount(); ++r) out << m->index(r, 4).data().toString();
        out.sort();
        return out;
    }

    // The window on screen and active, so that its shortcuts answer.
    void show_window() {
        window->show();
        QApplication::setActiveWindow(window.get());
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QTest::keyClick(target, static_cast<Qt::Key>(key), mods);
    }
    void select_first_row(QTableView* v) {
        v->setFocus();
        v->selectionModel()->select(v->model()->index(0, 0), QItemSelectionModel::ClearAndSelect |
                                                                 QItemSelectionModel::Rows);
    }

    std::int64_t blu = 0, verde = 0;
    BookingsTab* bookings = nullptr;
    ExpensesTab* expenses = nullptr;
};

TEST_F(HabitsTest, BookingSearchNarrowsAsTypedOnTopOfTheFilter) {
    app->nb->setCurrentWidget(app->tbook);
    QTest::keyClicks(bookings->search, "ROSS");
    EXPECT_EQ(guests(), (QStringList{"Anna Rossini", "Mario Rossi"}));
    // The apartment filter still holds.
    bookings->filter_prop->setCurrentText("Villa Verde");
    emit bookings->filter_prop->activated(bookings->filter_prop->currentIndex());
    EXPECT_EQ(guests(), (QStringList{"Anna Rossini"}));
    bookings->filter_prop->setCurrentText("Tutti gli appartamenti");
    emit bookings->filter_prop->activated(bookings->filter_prop->currentIndex());
    // Apartment and platform too; accents and case aside.
    bookings->search->setText("casa blu");
    EXPECT_EQ(guests(), (QStringList{"Mario Rossi", "Élodie Durand"}));
    bookings->search->setText("AIRBNB");
    EXPECT_EQ(guests(), (QStringList{"Luca Bianchi", "Mario Rossi"}));
    bookings->search->setText("élodie");
    EXPECT_EQ(guests(), (QStringList{"Élodie Durand"}));
    bookings->search->setText("ELODIE");
    EXPECT_EQ(guests(), (QStringList{"Élodie Durand"}));
    bookings->search->setText("zzz");
    EXPECT_TRUE(guests().isEmpty());
    bookings->search->clear();
    EXPECT_EQ(guests().size(), 4);
}

TEST_F(HabitsTest, ASearchThatHidesTheBookingAskedForGoes) {
    app->nb->setCurrentWidget(app->tbook);
    bookings->search->setText("Rossini");
    ASSERT_EQ(guests().size(), 1);
    const auto id =
        store->one("SELECT id FROM bookings WHERE guest = 'Mario Rossi'")->get("id").as_int();
    EXPECT_TRUE(app->show_booking(id));
    EXPECT_EQ(bookings->search->text(), "");
    EXPECT_EQ(bookings->selected_ids(), Ids{id});
}

TEST_F(HabitsTest, ExpenseSearchByApartmentCategoryOrDescription) {
    app->nb->setCurrentWidget(app->texp);
    QTest::keyClicks(expenses->search, "caldaia");
    EXPECT_EQ(descriptions(), (QStringList{"Caldaia nuova"}));
    expenses->search->setText("villa");
    EXPECT_EQ(descriptions(), (QStringList{"Lenzuola"}));
    expenses->search->setText("spesa generale");
    EXPECT_EQ(descriptions(), (QStringList{"IMU"}));
    expenses->eviewcombo->setCurrentText("Casa Blu");
    emit expenses->eviewcombo->activated(expenses->eviewcombo->currentIndex());
    EXPECT_TRUE(descriptions().isEmpty());
    expenses->search->clear();
    EXPECT_EQ(descriptions(), (QStringList{"Caldaia nuova"}));
    // Asked for from elsewhere, an expense is listed whatever the search.
    expenses->search->setText("zzz");
    const auto id =
        store->one("SELECT id FROM expenses WHERE description = 'IMU'")->get("id").as_int();
    EXPECT_TRUE(app->show_expense(id));
    EXPECT_EQ(expenses->search->text(), "");
    EXPECT_EQ(expenses->selected_ids(), Ids{id});
}

TEST_F(HabitsTest, CtrlDigitsAndCtrlPageKeysMoveBetweenTabs) {
    show_window();
    press(Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(app->nb->currentWidget(), app->tbook);
    press(Qt::Key_9, Qt::ControlModifier);
    EXPECT_EQ(app->nb->currentIndex(), 8);
    press(Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(app->nb->currentWidget(), app->tsettle);
    press(Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(app->nb->currentWidget(), app->tdash);
    // Every page in turn, the channel managers' two included, and round.
    std::vector<QWidget*> seen{app->shown_page()};
    for (int i = 0; i < 13; ++i) {
        press(Qt::Key_PageDown, Qt::ControlModifier);
        seen.push_back(app->shown_page());
    }
    const std::vector<QWidget*> want{app->tdash,
                                     app->tprop,
                                     app->tbook,
                                     app->tcal,
                                     app->texp,
                                     app->tpm,
                                     app->trep,
                                     app->tset,
                                     app->tcontract,
                                     app->tsettle,
                                     app->tcitytax,
                                     app->tlod,
                                     app->tchannels_other,
                                     app->tdash};
    EXPECT_EQ(seen, want);
    EXPECT_EQ(app->pages().size(), 13u);
    press(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(app->shown_page(), app->tchannels_other);
    EXPECT_EQ(app->nb->currentWidget(), app->tchannels);
    press(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(app->shown_page(), app->tlod);
}

TEST_F(HabitsTest, CtrlFGoesToTheSearchOfTheShownList) {
    show_window();
    press(Qt::Key_3, Qt::ControlModifier);
    bookings->e_guest->setFocus();
    press(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), bookings->search);
    QTest::keyClicks(bookings->search, "bianchi");
    EXPECT_EQ(guests(), (QStringList{"Luca Bianchi"}));
    press(Qt::Key_5, Qt::ControlModifier);
    press(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), expenses->search);
}

TEST_F(HabitsTest, CtrlNStartsANewEntryInTheShownForm) {
    show_window();
    press(Qt::Key_3, Qt::ControlModifier);
    select_first_row(bookings->list);
    bookings->load_selected_booking();
    ASSERT_FALSE(bookings->e_guest->text().isEmpty());
    press(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(bookings->e_guest->text(), "");
    EXPECT_TRUE(bookings->selected_ids().empty());
    EXPECT_EQ(QApplication::focusWidget(), bookings->bcombo);

    press(Qt::Key_5, Qt::ControlModifier);
    select_first_row(expenses->et);
    expenses->load_expense_for_edit();
    ASSERT_TRUE(expenses->expense_edit_id.has_value());
    press(Qt::Key_N, Qt::ControlModifier);
    EXPECT_FALSE(expenses->expense_edit_id.has_value());
    EXPECT_EQ(expenses->e_description->text(), "");
    EXPECT_EQ(expenses->save_button->text(), "Aggiungi spesa");
    EXPECT_EQ(QApplication::focusWidget(), expenses->ecombo);

    press(Qt::Key_2, Qt::ControlModifier);
    auto* props = app->tab<PropertiesTab>();
    props->field("name")->setText("Bozza");
    press(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(props->field("name")->text(), "");
    EXPECT_EQ(QApplication::focusWidget(), props->field("name"));
    EXPECT_TRUE(dialogs::shown().empty());
}

TEST_F(HabitsTest, DeleteAsksTheDeleteQuestionOfTheSelection) {
    show_window();
    press(Qt::Key_3, Qt::ControlModifier);
    select_first_row(bookings->list);
    press(Qt::Key_Delete);  // answered No
    ASSERT_EQ(dialogs::shown().size(), 1u);
    EXPECT_EQ(dialogs::shown()[0].kind, "question");
    EXPECT_EQ(dialogs::shown()[0].title, "Elimina prenotazioni");
    EXPECT_EQ(guests().size(), 4);
    dialogs::queue_answer(true);
    press(Qt::Key_Delete);
    EXPECT_EQ(guests().size(), 3);

    // In a text field the key deletes text, as it always did.
    dialogs::clear_shown();
    bookings->search->setText("xy");
    bookings->search->setFocus();
    bookings->search->setCursorPosition(0);
    press(Qt::Key_Delete);
    EXPECT_EQ(bookings->search->text(), "y");
    EXPECT_TRUE(dialogs::shown().empty());
    bookings->search->clear();

    press(Qt::Key_5, Qt::ControlModifier);
    select_first_row(expenses->et);
    dialogs::queue_answer(true);
    press(Qt::Key_Delete);
    ASSERT_EQ(dialogs::shown().size(), 1u);
    EXPECT_EQ(dialogs::shown()[0].title, "Elimina");
    EXPECT_EQ(dialogs::shown()[0].text, "Eliminare spesa?");
    EXPECT_EQ(descriptions().size(), 2);
}

TEST_F(HabitsTest, F5ReadsAgainWhatAnotherProgramWrote) {
    show_window();
    press(Qt::Key_3, Qt::ControlModifier);
    ASSERT_EQ(guests().size(), 4);
    {
        Store other(dir / "rr.db");
        other.run(
            "INSERT INTO bookings (property_id, platform, guest, checkin, checkout, gross) "
            "VALUES (?, 'Airbnb', 'Nuovo Ospite', ?, ?, 50)",
            {Value(static_cast<long long>(blu)), std::to_string(today().year) + "-07-01",
             std::to_string(today().year) + "-07-03"});
    }
    const auto loads = app->snapshot_loads();
    press(Qt::Key_F5);
    EXPECT_GT(app->snapshot_loads(), loads);
    EXPECT_TRUE(guests().contains("Nuovo Ospite"));
    EXPECT_EQ(app->refresh_action->text(), "Aggiorna");
}

}  // namespace
}  // namespace rr
