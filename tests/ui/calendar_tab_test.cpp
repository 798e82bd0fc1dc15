#include "ui/tabs/calendar_tab.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolTip>

#include "app_fixture.h"
#include "base/dates.h"
#include "base/names.h"
#include "model/booking_records.h"
#include "ui/tabs/bookings_tab.h"
#include "ui/widgets/calendar_view.h"

namespace rr {
namespace {

class CalendarTabTest : public test::AppFixture {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        cal = app->tab<CalendarTab>();
        bookings = app->tab<BookingsTab>();
        ASSERT_TRUE(cal && bookings);
    }

    std::int64_t book(std::int64_t pid, const std::string& guest, const std::string& in,
                      const std::string& out, const std::string& source = "Lodgify",
                      const std::string& platform = "Booking.com") {
        store->run(
            "INSERT INTO bookings (property_id, platform, guest, checkin, checkout, gross, "
            "guests, adults_taxable, external_id, external_source) VALUES (?, ?, ?, ?, ?, 480, 2, "
            "2, ?, ?)",
            {pid, platform, guest, in, out, source.empty() ? Value("") : Value("L-" + guest),
             source});
        return store->last_insert_id();
    }

    // The calendar on screen, at its month.
    void show_month(int year, int month) {
        window->resize(1380, 860);
        window->show();
        app->nb->setCurrentWidget(app->tcal);
        cal->change_month((year * 12 + month) - (cal->year() * 12 + cal->month()));
        QApplication::processEvents();
    }

    void double_click(QPoint at) {
        QWidget* vp = cal->view->viewport();
        const QPointF local(at), global(vp->mapToGlobal(at));
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent dbl(QEvent::MouseButtonDblClick, local, global, Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(vp, &press);
        QApplication::sendEvent(vp, &dbl);
    }

    CalendarTab* cal = nullptr;
    BookingsTab* bookings = nullptr;
};

TEST_F(CalendarTabTest, TabFollowsBookingsWithItsBarAndStaysStaleWhileHidden) {
    EXPECT_EQ(app->nb->indexOf(app->tcal), app->nb->indexOf(app->tbook) + 1);
    EXPECT_EQ(app->nb->tabText(app->nb->indexOf(app->tcal)), "Calendario");
    EXPECT_EQ(choices(cal->period_cb), (QStringList{"1 mese", "3 mesi"}));
    EXPECT_EQ(cal->prev_button->text(), "Mese precedente");
    EXPECT_EQ(cal->today_button->text(), "Oggi");
    EXPECT_EQ(cal->next_button->text(), "Mese successivo");
    QStringList labels;
    for (QLabel* l : cal->findChildren<QLabel*>()) labels << l->text();
    for (const char* text : {"Appartamento:", "Periodo:", "Booking", "Airbnb", "Vrbo / Expedia",
                             "Altri canali", "Inserita a mano", "Sovrapposta da verificare"})
        EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;

    // Never shown: not drawn, whatever the refreshes.
    const std::int64_t pid = insert_property("Casa Blu");
    app->refresh();
    EXPECT_TRUE(cal->stale());
    EXPECT_EQ(cal->draws(), 0);
    const Date t = today();
    show_month(t.year, t.month);
    EXPECT_FALSE(cal->stale());
    EXPECT_EQ(cal->title_label->text(), QString::fromStdString(calendar_title(t.year, t.month, 1)));
    EXPECT_EQ(cal->view->rows().size(), 1u);

    // A write while another tab is shown leaves the calendar stale until it is shown.
    app->nb->setCurrentWidget(app->tdash);
    const int draws = cal->draws();
    book(pid, "Nuovo", iso_date(t), iso_date(date_of_serial(t.serial() + 2)));
    app->refresh();
    EXPECT_TRUE(cal->stale());
    EXPECT_EQ(cal->draws(), draws);
    app->nb->setCurrentWidget(app->tcal);
    EXPECT_FALSE(cal->stale());
    EXPECT_EQ(cal->view->bars_in_sight().size(), 1u);
}

TEST_F(CalendarTabTest, MonthStepsPeriodTodayAndApartmentChoice) {
    const std::int64_t a = insert_property("Casa Blu");
    const std::int64_t b = insert_property("Casa Verde");
    book(a, "Anna", "2025-01-30", "2025-02-02");
    book(b, "Bruno", "2025-03-10", "2025-03-12");
    app->refresh();
    show_month(2025, 1);
    const auto loads = app->snapshot_loads();
    EXPECT_EQ(cal->title_label->text(), "Gennaio 2025");
    EXPECT_EQ(cal->view->range(), calendar_months(2025, 1, 1));
    cal->next_button->click();
    EXPECT_EQ(cal->title_label->text(), "Febbraio 2025");
    EXPECT_EQ(cal->view->range().days, 28);
    ASSERT_EQ(cal->view->bars_in_sight().size(), 1u);  // Anna's last night, cut at the left
    EXPECT_TRUE(cal->view->bars_in_sight()[0].cut_left);
    EXPECT_EQ(cal->view->occupancy()[0], 1);

    cal->period_cb->setCurrentIndex(1);
    emit cal->period_cb->activated(1);
    EXPECT_EQ(cal->title_label->text(), "Febbraio 2025 \u2013 Aprile 2025");
    EXPECT_EQ(cal->view->range().days, 28 + 31 + 30);
    EXPECT_EQ(cal->view->bars_in_sight().size(), 2u);
    cal->prev_button->click();
    cal->prev_button->click();
    EXPECT_EQ(cal->title_label->text(), "Dicembre 2024 \u2013 Febbraio 2025");

    // Narrowed to one apartment: its row alone, and the count of it alone.
    cal->prop_cb->setCurrentText("Casa Verde");
    emit cal->prop_cb->activated(cal->prop_cb->currentIndex());
    ASSERT_EQ(cal->view->rows().size(), 1u);
    EXPECT_TRUE(cal->view->bars_in_sight().empty());
    for (int n : cal->view->occupancy()) EXPECT_EQ(n, 0);
    cal->prop_cb->setCurrentText(QString::fromUtf8(ALL));
    emit cal->prop_cb->activated(cal->prop_cb->currentIndex());
    EXPECT_EQ(cal->view->rows().size(), 2u);
    EXPECT_EQ(app->snapshot_loads(), loads);  // no step read the store again

    cal->today_button->click();
    const Date t = today();
    EXPECT_EQ(cal->year(), t.year);
    EXPECT_EQ(cal->month(), t.month);
    EXPECT_EQ(cal->title_label->text(), QString::fromStdString(calendar_title(t.year, t.month, 3)));
}

TEST_F(CalendarTabTest, OverlappingPairIsRedAndTheSourceCanBeReplaced) {
    const std::int64_t a = insert_property("Casa Blu");
    const std::int64_t first = book(a, "Uno", "2025-05-03", "2025-05-08");
    const std::int64_t second = book(a, "Due", "2025-05-06", "2025-05-09", "CSV", "Airbnb");
    const std::int64_t third = book(a, "Tre", "2025-05-09", "2025-05-12", "");
    app->refresh();
    show_month(2025, 5);
    auto red_ids = [&] {
        std::vector<std::int64_t> ids;
        auto snap = app->current();
        for (const CalendarBar& b : cal->view->bars_in_sight())
            if (b.overlap) ids.push_back(snap->bookings[b.pos].id);
        return ids;
    };
    EXPECT_EQ(red_ids(), (std::vector<std::int64_t>{first, second}));
    for (const CalendarBar& b : cal->view->bars_in_sight())
        if (!b.overlap) {
            // Entered by hand, but a Booking.com stay: its platform's colour.
            EXPECT_EQ(b.colour, StayColour::booking);
        }

    // The pairs a user has checked are left out by the source.
    cal->set_overlap_source([&](const Snapshot&, const CalendarIndex&) {
        return std::unordered_set<std::int64_t>{third};
    });
    EXPECT_EQ(red_ids(), (std::vector<std::int64_t>{third}));
}

TEST_F(CalendarTabTest, HoverShowsTheBookingAndTheNameColumnTheWholeName) {
    const std::string long_name(70, 'N');
    const std::int64_t a = insert_property(long_name);
    const std::int64_t id = book(a, "Maria Rossi", "2025-05-03", "2025-05-08");
    app->refresh();
    show_month(2025, 5);
    auto tip_at = [&](QPoint at) {
        QWidget* vp = cal->view->viewport();
        QHelpEvent e(QEvent::ToolTip, at, vp->mapToGlobal(at));
        QApplication::sendEvent(vp, &e);
        return QToolTip::text();
    };
    auto at = cal->view->bar_point(id);
    ASSERT_TRUE(at);
    const QString tip = tip_at(*at);
    auto snap = app->current();
    EXPECT_EQ(tip, QString::fromStdString(stay_tooltip(snap->bookings.front())));
    EXPECT_TRUE(tip.contains("Notti: 5")) << tip.toStdString();
    EXPECT_TRUE(tip.contains("Lordo: 480,00 \u20ac")) << tip.toStdString();
    snap.reset();
    EXPECT_EQ(tip_at(QPoint(20, at->y())), QString::fromStdString(long_name));
}

TEST_F(CalendarTabTest, DoubleClickOnABarShowsItSelectedAndLoadedInTheBookingsForm) {
    insert_property("Casa Blu");
    const std::int64_t b = insert_property("Casa Verde");
    book(b, "Prima", "2025-03-01", "2025-03-04");
    const std::int64_t id = book(b, "Maria Rossi", "2025-03-04", "2025-03-07", "");
    app->refresh();
    // The bookings list shows another apartment and year: it must change to list it.
    bookings->filter_prop->setCurrentText("Casa Blu");
    bookings->refresh_bookings();
    show_month(2025, 3);
    auto at = cal->view->bar_point(id);
    ASSERT_TRUE(at);
    double_click(*at);

    EXPECT_EQ(app->nb->currentWidget(), app->tbook);
    EXPECT_EQ(bookings->selected_ids(), (std::vector<std::int64_t>{id}));
    EXPECT_EQ(bookings->filter_prop->currentText(), "Casa Verde");
    // Widened to the booking's apartment and check-in year, as from the
    // overlaps window.
    EXPECT_EQ(bookings->filter_month->currentText(), "Tutti");
    EXPECT_EQ(bookings->filter_year->text(), "2025");
    EXPECT_EQ(bookings->form_texts(), booking_form_texts(*store, id));
    EXPECT_TRUE(dialogs::shown().empty());

    // And the form edits it as after a double click in the list.
    bookings->e_guest->setText("Maria Bianchi");
    bookings->edit_button->click();
    ASSERT_EQ(dialogs::shown().size(), 1u);
    EXPECT_EQ(dialogs::shown()[0].title, "Modifica prenotazione");
    EXPECT_EQ(dialogs::shown()[0].text, "Prenotazione aggiornata correttamente.");
    EXPECT_EQ(store->one("SELECT guest FROM bookings WHERE id = ?", {id})->get("guest").text(),
              "Maria Bianchi");
}

TEST_F(CalendarTabTest, DoubleClickOnAFreeDayStartsANewBookingThere) {
    insert_property("Casa Blu");
    const std::int64_t b = insert_property("Casa Verde");
    book(b, "Prima", "2025-03-01", "2025-03-04");
    app->refresh();
    show_month(2025, 3);
    // The 4th is Prima's departure: its afternoon is free.
    auto cell = cal->view->cell_point(1, parse_date("2025-03-10")->serial());
    ASSERT_TRUE(cell);
    double_click(*cell);

    EXPECT_EQ(app->nb->currentWidget(), app->tbook);
    EXPECT_TRUE(bookings->selected_ids().empty());
    BookingFormTexts f = bookings->form_texts();
    EXPECT_EQ(f.property, "Casa Verde");
    EXPECT_EQ(f.checkin, "2025-03-10");
    EXPECT_EQ(f.checkout, "2025-03-11");
    EXPECT_EQ(f.guest, "");

    bookings->e_guest->setText("Nuovo Ospite");
    bookings->e_gross->setText("250");
    bookings->add_button->click();
    EXPECT_TRUE(dialogs::shown().empty());
    auto row = store->one("SELECT id, property_id, checkin, checkout FROM bookings WHERE guest = ?",
                          {"Nuovo Ospite"});
    ASSERT_TRUE(row);
    EXPECT_EQ(row->get("property_id").text(), std::to_string(b));
    EXPECT_EQ(row->get("checkout").text(), "2025-03-11");

    // Back on the calendar, the new stay is there.
    app->nb->setCurrentWidget(app->tcal);
    EXPECT_TRUE(cal->view->bar_point(row->get("id").as_int()));
}

TEST_F(CalendarTabTest, ABookingGoneSinceTheDrawIsAWarning) {
    const std::int64_t a = insert_property("Casa Blu");
    app->refresh();
    app->nb->setCurrentWidget(app->tcal);
    cal->open_booking(999999);
    EXPECT_EQ(app->nb->currentWidget(), app->tbook);
    ASSERT_EQ(dialogs::shown().size(), 1u);
    EXPECT_EQ(dialogs::shown()[0].title, "Prenotazioni");
    EXPECT_EQ(dialogs::shown()[0].text, "La prenotazione 999999 non esiste più.");
    (void)a;
}

}  // namespace
}  // namespace rr
