#include "ui/windows/overlaps_window.h"

#include <gtest/gtest.h>

#include <QBrush>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

#include "base/dates.h"
#include "model/booking_records.h"
#include "ui/app_fixture.h"
#include "ui/frame/dialogs.h"
#include "ui/models/booking_table_model.h"
#include "ui/models/text_table_model.h"
#include "ui/tabs/bookings_tab.h"
#include "ui/tabs/dashboard_tab.h"
#include "ui/tabs/expenses_tab.h"
#include "ui/windows/overlap_banner.h"

namespace rr {
namespace {

class OverlapsWindowTest : public test::AppFixture {
  protected:
    std::int64_t book(std::int64_t pid, const std::string& guest, const std::string& ci,
                      const std::string& co, const Value& ext = Value(),
                      const Value& source = Value()) {
        store->run(
            "INSERT INTO bookings (property_id, platform, guest, checkin, checkout, gross,"
            " external_id, external_source) VALUES (?, 'Airbnb', ?, ?, ?, 250, ?, ?)",
            {pid, guest, ci, co, ext, source});
        return store->last_insert_id();
    }

    // Casa Blu: a manual booking and the same stay from Lodgify, in a past
    // year (so the list's current-year filter hides them); Casa Verde: an
    // expense whose date does not read.
    void SetUp() override {
        AppFixture::SetUp();
        blu = insert_property("Casa Blu");
        verde = insert_property("Casa Verde");
        manual = book(blu, "Mario Rossi", "2021-07-01", "2021-07-08");
        synced = book(blu, "Mario Rossi", "01/07/2021", "08/07/2021", "L-77", "Lodgify");
        book(verde, "Anna Neri", year + "-07-01", year + "-07-05");
        store->run(
            "INSERT INTO expenses (property_id, date, category, description, amount, charged_to)"
            " VALUES (?, '31/02/2024', 'Varie', 'Caldaia', 80, 'owner')",
            {verde});
        expense = store->last_insert_id();
        app->refresh();
        bookings = app->tab<BookingsTab>();
        dash = app->tab<DashboardTab>();
        dialogs::clear_shown();
    }

    OverlapsWindow* open() {
        bookings->ensure_drawn();
        bookings->overlap_banner->open_window();
        OverlapsWindow* w = bookings->overlap_banner->window_shown();
        EXPECT_NE(w, nullptr);
        return w;
    }

    QVariant id_cell(std::int64_t id, int role) {
        BookingTableModel* m = bookings->list_model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->id_at(r) == id) return m->data(m->index(r, 0), role);
        ADD_FAILURE() << "booking " << id << " not listed";
        return {};
    }

    const std::string year = std::to_string(today().year);
    std::int64_t blu = 0, verde = 0, manual = 0, synced = 0, expense = 0;
    BookingsTab* bookings = nullptr;
    DashboardTab* dash = nullptr;
};

TEST_F(OverlapsWindowTest, WarningLineInBothTabsOnlyWhileThereIsSomething) {
    bookings->ensure_drawn();
    dash->ensure_drawn();
    const QString line = QString::fromUtf8("⚠ 1 coppia sovrapposta, 1 data da correggere");
    for (OverlapBanner* b : {bookings->overlap_banner, dash->overlap_banner}) {
        EXPECT_FALSE(b->isHidden());
        EXPECT_EQ(b->text->text(), line);
        EXPECT_EQ(b->show_button->text(), QStringLiteral("Mostra"));
    }
    store->run("DELETE FROM expenses");
    store->run("UPDATE bookings SET checkout = '2021-07-01' WHERE id = ?", {synced});
    app->refresh();
    bookings->ensure_drawn();
    dash->ensure_drawn();
    // The reversed dates are now the one thing to correct.
    EXPECT_EQ(bookings->overlap_banner->text->text(), QString::fromUtf8("⚠ 1 data da correggere"));
    store->run("DELETE FROM bookings WHERE id = ?", {synced});
    app->refresh();
    bookings->ensure_drawn();
    dash->ensure_drawn();
    EXPECT_TRUE(bookings->overlap_banner->isHidden());
    EXPECT_TRUE(dash->overlap_banner->isHidden());
}

TEST_F(OverlapsWindowTest, ListShowsIdsOfUncheckedPairsInRedWithTheOtherBooking) {
    bookings->filter_year->setText(QString());  // every year
    bookings->refresh_bookings();
    const QVariant red = id_cell(manual, Qt::ForegroundRole);
    ASSERT_TRUE(red.canConvert<QBrush>());
    EXPECT_EQ(red.value<QBrush>().color(), QColor(QStringLiteral("#c62828")));
    EXPECT_EQ(id_cell(manual, Qt::ToolTipRole).toString().toStdString(),
              "Possibile doppione con la prenotazione " + std::to_string(synced) +
                  " (Mario Rossi, 01/07/2021 → 08/07/2021, 7 notti in comune)");
    EXPECT_FALSE(id_cell(synced + 1, Qt::ForegroundRole).isValid());
    EXPECT_FALSE(id_cell(synced + 1, Qt::ToolTipRole).isValid());
}

TEST_F(OverlapsWindowTest, WindowListsPairsSideBySideAndDatesToCorrect) {
    OverlapsWindow* w = open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Prenotazioni sovrapposte"));
    ASSERT_EQ(w->pairs_model()->rows().size(), 1u);
    EXPECT_EQ(w->pairs_model()->rows()[0],
              (std::vector<std::string>{"Casa Blu", "Possibile doppione", "7", "2021-07-01",
                                        std::to_string(manual) + " · Mario Rossi",
                                        std::to_string(synced) + " · Mario Rossi"}));
    // The first pair is selected: its bookings side by side.
    const std::vector<std::vector<std::string>> sides = {
        {std::to_string(manual), "Mario Rossi", "Airbnb", "Manuale", "2021-07-01", "2021-07-08",
         "250,00 €"},
        {std::to_string(synced), "Mario Rossi", "Airbnb", "Lodgify", "01/07/2021", "08/07/2021",
         "250,00 €"}};
    for (int side = 0; side < 2; ++side)
        for (std::size_t f = 0; f < OVERLAP_FIELDS; ++f)
            EXPECT_EQ(w->booking_values[side][f]->text().toStdString(),
                      sides[static_cast<std::size_t>(side)][f])
                << side << " " << f;
    ASSERT_EQ(w->dates_model()->rows().size(), 1u);
    EXPECT_EQ(
        w->dates_model()->rows()[0],
        (std::vector<std::string>{"Spesa", std::to_string(expense), "Casa Verde", "31/02/2024",
                                  "Data non leggibile: conta in ogni periodo"}));
    for (QPushButton* b : {w->open_first_button, w->open_second_button, w->not_duplicate_button,
                           w->delete_button, w->open_date_button})
        EXPECT_FALSE(b->text().isEmpty());
    EXPECT_EQ(w->not_duplicate_button->text(), QString::fromUtf8("Non è un doppione"));
    EXPECT_EQ(w->delete_button->text(), QString::fromUtf8("Elimina…"));

    // Nothing selected: each button says so and does nothing.
    w->select_pair(-1);
    EXPECT_EQ(w->booking_values[0][0]->text(), QString());
    w->open_first();
    w->not_duplicate();
    w->delete_one();
    w->open_date();
    ASSERT_EQ(dialogs::shown().size(), 4u);
    EXPECT_EQ(dialogs::shown()[0].text, QStringLiteral("Seleziona una coppia di prenotazioni."));
    EXPECT_EQ(dialogs::shown()[3].text, QStringLiteral("Seleziona una data da correggere."));
    w->close();
}

TEST_F(OverlapsWindowTest, OpenTheSecondShowsItSelectedAndLoadedInTheForm) {
    OverlapsWindow* w = open();
    w->select_pair(0);
    w->open_second();
    EXPECT_TRUE(dialogs::shown().empty());
    EXPECT_EQ(app->nb->currentWidget(), app->tbook);
    // The filter moved to the apartment and year that list it.
    EXPECT_EQ(bookings->filter_prop->currentText(), QStringLiteral("Casa Blu"));
    EXPECT_EQ(bookings->filter_year->text(), QStringLiteral("2021"));
    EXPECT_EQ(bookings->selected_ids(), std::vector<std::int64_t>{synced});
    BookingFormTexts f = bookings->form_texts();
    EXPECT_EQ(f.checkin, "01/07/2021");
    EXPECT_EQ(f.property, "Casa Blu");
    // The first is listed already: the filter stays as it is.
    w->open_first();
    EXPECT_EQ(bookings->selected_ids(), std::vector<std::int64_t>{manual});
    EXPECT_EQ(bookings->form_texts().checkin, "2021-07-01");
    EXPECT_EQ(bookings->filter_year->text(), QStringLiteral("2021"));
    w->close();
}

TEST_F(OverlapsWindowTest, NotADuplicateAsksFirstThenHidesThePair) {
    OverlapsWindow* w = open();
    w->select_pair(0);
    const QString question =
        QString::fromUtf8(
            "Le prenotazioni %1 e %2 non sono un doppione?\n\n"
            "La coppia non verrà più segnalata finché una delle due non cambia immobile, "
            "check-in o check-out, o non viene eliminata.")
            .arg(manual)
            .arg(synced);
    w->not_duplicate();  // answered No
    ASSERT_EQ(dialogs::shown().size(), 1u);
    EXPECT_EQ(dialogs::shown()[0].kind, QStringLiteral("question"));
    EXPECT_EQ(dialogs::shown()[0].title, QStringLiteral("Prenotazioni sovrapposte"));
    EXPECT_EQ(dialogs::shown()[0].text, question);
    EXPECT_EQ(w->pairs().size(), 1u);

    dialogs::queue_answer(true);
    w->not_duplicate();
    EXPECT_TRUE(w->pairs().empty());
    EXPECT_EQ(store->one("SELECT count(*) FROM checked_overlaps")->at(0).as_int(), 1);
    bookings->ensure_drawn();
    EXPECT_EQ(bookings->overlap_banner->text->text(), QString::fromUtf8("⚠ 1 data da correggere"));
    w->close();
}

TEST_F(OverlapsWindowTest, DeleteProposesTheManualOneThenTheUsualQuestion) {
    OverlapsWindow* w = open();
    w->select_pair(0);
    w->delete_one();  // the choice cancelled
    ASSERT_EQ(dialogs::shown().size(), 1u);
    const dialogs::Shown& c = dialogs::shown()[0];
    EXPECT_EQ(c.kind, QStringLiteral("choice"));
    EXPECT_EQ(c.title, QStringLiteral("Elimina prenotazioni"));
    EXPECT_EQ(c.text, QString::fromUtf8("Quale delle due prenotazioni eliminare?\n\n"
                                        "Proposta: la prenotazione %1, che nessuna "
                                        "sincronizzazione ha portato.")
                          .arg(manual));
    ASSERT_EQ(c.options.size(), 2);
    EXPECT_EQ(c.proposed, 0);
    EXPECT_EQ(c.options[1].toStdString(), "Prenotazione " + std::to_string(synced) +
                                              " – Mario Rossi (Lodgify, 01/07/2021 → 08/07/2021)");
    EXPECT_EQ(store->one("SELECT count(*) FROM bookings")->at(0).as_int(), 3);

    // The choice made, then No to the usual question.
    dialogs::clear_shown();
    dialogs::queue_choice(0);
    w->delete_one();
    ASSERT_EQ(dialogs::shown().size(), 2u);
    EXPECT_EQ(dialogs::shown()[1].title, QStringLiteral("Elimina prenotazioni"));
    EXPECT_EQ(dialogs::shown()[1].text.toStdString(),
              delete_question(plan_delete(*store, {manual})));
    EXPECT_EQ(store->one("SELECT count(*) FROM bookings")->at(0).as_int(), 3);

    // The other one, with Yes: it goes among the locally deleted.
    dialogs::clear_shown();
    dialogs::queue_choice(1);
    dialogs::queue_answer(true);
    w->delete_one();
    EXPECT_FALSE(read_booking(*store, synced));
    EXPECT_TRUE(read_booking(*store, manual));
    EXPECT_TRUE(store->one("SELECT 1 FROM lodgify_ignored_bookings WHERE external_id = 'L-77'"));
    ASSERT_EQ(dialogs::shown().size(), 3u);
    EXPECT_EQ(
        dialogs::shown()[2].text,
        QStringLiteral("Prenotazioni eliminate: 1\nRegistrate tra le eliminate localmente: 1"));
    EXPECT_TRUE(w->pairs().empty());
    w->close();
}

TEST_F(OverlapsWindowTest, OpenADateToCorrectInItsForm) {
    // A booking whose check-in does not read, besides the expense.
    const std::int64_t typo = book(verde, "Luca Bianchi", "2024-02-30", "2024-03-03");
    app->refresh();
    OverlapsWindow* w = open();
    ASSERT_EQ(w->dates().size(), 2u);
    EXPECT_EQ(w->dates()[0].id, typo);
    w->select_date(0);
    w->open_date();
    EXPECT_TRUE(dialogs::shown().empty());
    EXPECT_EQ(app->nb->currentWidget(), app->tbook);
    EXPECT_EQ(bookings->selected_ids(), std::vector<std::int64_t>{typo});
    EXPECT_EQ(bookings->form_texts().checkin, "2024-02-30");

    w->select_date(1);
    w->open_date();
    EXPECT_TRUE(dialogs::shown().empty());
    EXPECT_EQ(app->nb->currentWidget(), app->texp);
    auto* exp = app->tab<ExpensesTab>();
    EXPECT_EQ(exp->selected_ids(), std::vector<std::int64_t>{expense});
    EXPECT_EQ(exp->e_date->text(), QStringLiteral("31/02/2024"));
    w->close();
}

}  // namespace
}  // namespace rr
