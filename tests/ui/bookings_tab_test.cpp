#include "ui/tabs/bookings_tab.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <memory>
#include <optional>
#include <tuple>

#include "app/app.h"
#include "base/dates.h"
#include "base/names.h"
#include "base/numbers.h"
#include "model/booking_records.h"
#include "model/platform_defaults.h"
#include "store/store.h"
#include "support/fixed_clock.h"
#include "support/temp_dir.h"
#include "ui/frame/dialogs.h"
#include "ui/models/booking_table_model.h"
#include "ui/widgets/column_fit.h"

namespace rr {
namespace {

using Ids = std::vector<std::int64_t>;

class BookingsTabTest : public ::testing::Test {
  protected:
    test::FixedClock fixed_clock;
    test::TempDir dir;
    Store s{dir / "db.sqlite"};
    std::unique_ptr<QMainWindow> win = std::make_unique<QMainWindow>();
    std::unique_ptr<App> app;
    BookingsTab* tab = nullptr;
    const std::string year = std::to_string(today().year);

    void SetUp() override {
        s.run("INSERT INTO properties (name) VALUES ('Casa Blu')");
        s.run("INSERT INTO properties (name) VALUES ('Casa Verde')");
        dialogs::clear_shown();
    }
    void TearDown() override { dialogs::clear_shown(); }

    void start() {
        app = std::make_unique<App>(s, win.get());
        tab = app->tab<BookingsTab>();
        ASSERT_NE(tab, nullptr);
    }

    std::int64_t book(std::int64_t pid, const std::string& guest, const std::string& ci,
                      const std::string& co, double gross = 100, const char* ext = nullptr,
                      const char* source = nullptr) {
        s.run(
            "INSERT INTO bookings (property_id, platform, guest, checkin, checkout, gross, extra, "
            "guests, adults_taxable, external_id, external_source, external_property_id) "
            "VALUES (?, 'Airbnb', ?, ?, ?, ?, 0, 2, 2, ?, ?, 'EP')",
            {Value(static_cast<long long>(pid)), guest, ci, co, gross, ext ? Value(ext) : Value(),
             source ? Value(source) : Value()});
        return s.last_insert_id();
    }
    std::string this_year(const char* md) { return year + "-" + md; }

    Ids shown_ids() const {
        Ids ids;
        for (int r = 0; r < tab->list_model()->rowCount(); ++r)
            ids.push_back(tab->list_model()->id_at(r));
        return ids;
    }
    void select(const Ids& ids) {
        auto* sel = tab->list->selectionModel();
        sel->clearSelection();
        for (int r = 0; r < tab->list_model()->rowCount(); ++r)
            if (std::find(ids.begin(), ids.end(), tab->list_model()->id_at(r)) != ids.end())
                sel->select(tab->list_model()->index(r, 0),
                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    Row row(std::int64_t id) { return *read_booking(s, id); }
    const dialogs::Shown& last() const { return dialogs::shown().back(); }
    void expect_only(const char* kind, const char* title, const char* text) {
        ASSERT_EQ(dialogs::shown().size(), 1u);
        EXPECT_EQ(last().kind, kind);
        EXPECT_EQ(last().title, QString::fromUtf8(title));
        EXPECT_EQ(last().text, QString::fromUtf8(text));
    }
    void fill(const char* prop, const char* ci, const char* co) {
        tab->clear_booking_form();
        tab->bcombo->setCurrentText(QString::fromUtf8(prop));
        tab->e_guest->setText("Neri");
        tab->e_checkin->setText(QString::fromUtf8(ci));
        tab->e_checkout->setText(QString::fromUtf8(co));
        tab->e_gross->setText("250,5");
    }
    Row newest() { return *s.one("SELECT * FROM bookings ORDER BY id DESC LIMIT 1"); }
    std::int64_t count() { return whole(s.one("SELECT count(*) AS n FROM bookings")->at(0)); }
};

TEST_F(BookingsTabTest, StartsWithCurrentYearNewestFirst) {
    auto a = book(1, "Rossi", this_year("02-01"), this_year("02-03"));
    book(1, "Vecchio", "2001-02-01", "2001-02-03");
    auto c = book(2, "Bianchi", this_year("03-01"), this_year("03-04"));
    start();
    EXPECT_EQ(tab->filter_prop->currentText(), QString::fromUtf8(ALL));
    EXPECT_EQ(tab->filter_month->currentText(), "Tutti");
    EXPECT_EQ(tab->filter_year->text(), QString::fromStdString(year));
    EXPECT_EQ(tab->filter_prop->count(), 3);
    EXPECT_EQ(tab->bcombo->count(), 2);
    EXPECT_EQ(tab->bcombo->currentIndex(), -1);
    EXPECT_EQ(shown_ids(), (Ids{c, a}));
    EXPECT_EQ(tab->list_model()->data(tab->list_model()->index(0, 1)).toString(), "Casa Verde");
    EXPECT_EQ(tab->list_model()->data(tab->list_model()->index(0, 6)).toString(),
              QString::fromUtf8("100,00 €"));

    QStringList heads;
    auto* h = tab->list->horizontalHeader();
    for (int i = 0; i < tab->list_model()->columnCount(); ++i) {
        const QString head = tab->list_model()->headerData(i, Qt::Horizontal).toString();
        heads << head;
        EXPECT_GE(h->sectionSize(i),
                  std::min(h->fontMetrics().horizontalAdvance(head), ColumnFit::TEXT_FLOOR))
            << head.toStdString();
    }
    EXPECT_EQ(heads.join(" ").toStdString(),
              "ID Immobile Piattaforma Ospite Check-in Check-out Lordo Tassa Piattaforma "
              "PM + pulizie Cedolare Extra Netto");
    EXPECT_EQ(tab->list->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(tab->summary_label->text(), "Riepilogo mensile");
    EXPECT_TRUE(tab->summary_label->font().bold());
    EXPECT_EQ(tab->summary_label->font().pointSize(), 10);
    EXPECT_EQ(tab->month_summary()->rowCount(), 2);
    EXPECT_EQ(tab->month_summary()->data(tab->month_summary()->index(0, 0)).toString(),
              "02/" + QString::fromStdString(year));
}

TEST_F(BookingsTabTest, ApartmentAndMonthChoicesRebuildAtOnce) {
    auto a = book(1, "Rossi", this_year("02-01"), this_year("02-03"));
    auto b = book(2, "Bianchi", this_year("03-01"), this_year("03-04"));
    start();
    tab->filter_prop->setCurrentText("Casa Verde");
    emit tab->filter_prop->activated(tab->filter_prop->currentIndex());
    EXPECT_EQ(shown_ids(), (Ids{b}));
    tab->filter_prop->setCurrentText(QString::fromUtf8(ALL));
    tab->filter_month->setCurrentText("2");
    emit tab->filter_month->activated(tab->filter_month->currentIndex());
    EXPECT_EQ(shown_ids(), (Ids{a}));
    // A typed year waits for the next rebuild; an empty one lists every year.
    tab->filter_month->setCurrentText("Tutti");
    tab->filter_year->setText("");
    EXPECT_EQ(shown_ids(), (Ids{a}));
    auto old = book(1, "Vecchio", "2001-02-01", "2001-02-03");
    tab->refresh_button->click();
    EXPECT_EQ(shown_ids(), (Ids{old, b, a}));
    EXPECT_EQ(tab->month_summary()->rowCount(), 2);  // the current year's months
}

TEST_F(BookingsTabTest, EditWritesTheLoadedFormIntoTheRowSelectedAtTheClick) {
    auto a = book(1, "Rossi", "05/03/2024", "2024-03-08", 480.5);
    s.run("UPDATE bookings SET minors_exempt = 1, extra = 12.25, guests = 3 WHERE id = ?",
          {Value(static_cast<long long>(a))});
    auto b = book(2, "Bianchi", "2024-06-01", "2024-06-04", 90);
    start();
    tab->filter_year->setText("2024");
    tab->refresh_bookings();
    select({a});
    tab->load_selected_booking();
    EXPECT_EQ(tab->bcombo->currentText(), "Casa Blu");
    EXPECT_EQ(tab->e_guest->text(), "Rossi");
    EXPECT_EQ(tab->e_checkin->text(), "05/03/2024");
    EXPECT_EQ(tab->e_gross->text(), "480,50");
    EXPECT_EQ(tab->e_extra->text(), "12,25");
    EXPECT_EQ(tab->e_minors_exempt->text(), "1");
    EXPECT_EQ(tab->e_guests->text(), "3");
    EXPECT_TRUE(tab->loaded_label->isVisibleTo(tab));
    EXPECT_EQ(tab->loaded_label->text(), QString::fromUtf8("Prenotazione %1 \u2014 Rossi").arg(a));

    // Another booking selected: asked first, No by default; Yes writes.
    select({b});
    dialogs::queue_answer(true);
    tab->edit_book();
    ASSERT_EQ(dialogs::shown().size(), 2u);
    const dialogs::Shown& asked = dialogs::shown().front();
    EXPECT_EQ(asked.kind, "question");
    EXPECT_EQ(asked.title, "Modifica prenotazione");
    EXPECT_EQ(asked.text, QString::fromUtf8("Sovrascrivere la prenotazione %1 (Bianchi) con i dati "
                                            "caricati dalla prenotazione %2?")
                              .arg(b)
                              .arg(a));
    EXPECT_EQ(asked.proposed, 1);
    EXPECT_EQ(last().kind, "information");
    EXPECT_EQ(last().text, "Prenotazione aggiornata correttamente.");
    EXPECT_FALSE(tab->loaded_label->isVisibleTo(tab));
    Row r = row(b);
    EXPECT_EQ(whole(r["property_id"]), 1);
    EXPECT_EQ(r["guest"].text(), "Rossi");
    EXPECT_EQ(r["checkin"].text(), "05/03/2024");
    EXPECT_EQ(r["checkout"].text(), "2024-03-08");
    EXPECT_DOUBLE_EQ(num(r["gross"]), 480.5);
    EXPECT_DOUBLE_EQ(num(r["extra"]), 12.25);
    EXPECT_EQ(whole(r["guests"]), 3);
    EXPECT_EQ(whole(r["adults_taxable"]), 2);
    EXPECT_EQ(whole(r["minors_exempt"]), 1);
    EXPECT_EQ(whole(r["manual_override"]), 0);
    // The form is cleared and the rebuild emptied the selection.
    EXPECT_EQ(tab->form_texts(), default_booking_form());
    EXPECT_TRUE(tab->selected_ids().empty());
}

TEST_F(BookingsTabTest, EditOfAnotherBookingAnsweredNoWritesNothing) {
    auto a = book(1, "Rossi", "2024-03-05", "2024-03-08", 480.5);
    auto b = book(2, "Bianchi", "2024-06-01", "2024-06-04", 90);
    start();
    tab->filter_year->setText("2024");
    tab->refresh_bookings();
    select({a});
    tab->load_selected_booking();
    select({b});
    tab->edit_book();  // nothing queued: No
    ASSERT_EQ(dialogs::shown().size(), 1u);
    EXPECT_EQ(last().kind, "question");
    EXPECT_EQ(row(b)["guest"].text(), "Bianchi");
    EXPECT_DOUBLE_EQ(num(row(b)["gross"]), 90);
    // The loaded booking itself is written without a question.
    dialogs::clear_shown();
    select({a});
    tab->e_guest->setText("Rossi Mario");
    tab->edit_book();
    expect_only("information", "Modifica prenotazione", "Prenotazione aggiornata correttamente.");
    EXPECT_EQ(row(a)["guest"].text(), "Rossi Mario");
}

TEST_F(BookingsTabTest, AmountsAreReadTheItalianWayOrRefused) {
    struct Case {
        const char* typed;
        std::optional<double> stored;
    } cases[] = {{"1.200,50", 1200.5},
                 {"1200,50", 1200.5},
                 {"1200.50", 1200.5},
                 {"\u20ac 1.200,50", 1200.5},
                 {"", 0.0},
                 {"1.200", 1200.0},
                 {"abc", std::nullopt},
                 {"12,3,4", std::nullopt},
                 {"1e999", std::nullopt},
                 {"nan", std::nullopt}};
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        dialogs::clear_shown();
        const std::int64_t before = count();
        fill("Casa Blu", "2024-03-01", "2024-03-03");
        tab->e_gross->setText(QString::fromUtf8(c.typed));
        tab->add_book();
        if (c.stored) {
            EXPECT_TRUE(dialogs::shown().empty());
            ASSERT_EQ(count(), before + 1);
            EXPECT_DOUBLE_EQ(num(newest()["gross"]), *c.stored);
        } else {
            expect_only("warning", "Prenotazioni",
                        "Importo non valido: scrivi per esempio 1.200,50.\nCampo: Incasso lordo");
            EXPECT_EQ(count(), before);
        }
    }
}

TEST_F(BookingsTabTest, AWriteIntoAClosedMonthAsksFirst) {
    auto a = book(1, "Rossi", "2026-03-05", "2026-03-08", 480.5);
    s.run(
        "INSERT INTO owner_settlements (property_id, year, month, property_name, closed_at) "
        "VALUES (1, 2026, 3, 'Casa Blu', '2026-04-02T10:00:00')");
    start();
    const QString question = QString::fromUtf8(
        "La liquidazione di marzo 2026 di Casa Blu \u00e8 gi\u00e0 chiusa: il rendiconto "
        "chiuso non cambia e la modifica conter\u00e0 solo nelle cifre aggiornate.\n\n"
        "Procedere comunque?");
    // Adding: No keeps it out, Yes adds it.
    fill("Casa Blu", "2026-03-20", "2026-03-22");
    const std::int64_t before = count();
    tab->add_book();
    ASSERT_EQ(dialogs::shown().size(), 1u);
    EXPECT_EQ(last().title, QString::fromUtf8("Mese gi\u00e0 chiuso"));
    EXPECT_EQ(last().text, question);
    EXPECT_EQ(last().proposed, 1);
    EXPECT_EQ(count(), before);
    dialogs::queue_answer(true);
    tab->add_book();
    EXPECT_EQ(count(), before + 1);
    // Moving a booking out of the closed month asks too.
    dialogs::clear_shown();
    tab->filter_year->setText("2026");
    tab->refresh_bookings();
    select({a});
    tab->load_selected_booking();
    tab->e_checkin->setText("2026-05-05");
    tab->e_checkout->setText("2026-05-08");
    tab->edit_book();
    ASSERT_EQ(dialogs::shown().size(), 1u);
    EXPECT_EQ(last().text, question);
    EXPECT_EQ(row(a)["checkin"].text(), "2026-03-05");
    // A month of another apartment is not closed: no question.
    dialogs::clear_shown();
    fill("Casa Verde", "2026-03-20", "2026-03-22");
    tab->add_book();
    EXPECT_TRUE(dialogs::shown().empty());
}

TEST_F(BookingsTabTest, IncassoFollowsThePlatformUntilChosenAndIsStored) {
    start();
    EXPECT_EQ(tab->e_collected->currentText(), "Gestore");  // "Booking" by default
    // Typed: the platform's default follows.
    tab->e_platform->clear();
    QTest::keyClicks(tab->e_platform, "Airbnb");
    EXPECT_EQ(tab->e_collected->currentText(), "Portale");
    QTest::keyClicks(tab->e_platform, " Plus");
    EXPECT_EQ(tab->e_collected->currentText(), "Portale");
    // Chosen by hand, it stays whatever the platform.
    tab->e_collected->setCurrentIndex(0);
    tab->e_collected->activated(0);
    QTest::keyClicks(tab->e_platform, "!");
    EXPECT_EQ(tab->e_collected->currentText(), "Gestore");
    tab->bcombo->setCurrentText("Casa Blu");
    tab->e_checkin->setText("2024-05-01");
    tab->e_checkout->setText("2024-05-03");
    tab->e_gross->setText("200");
    tab->add_book();
    EXPECT_EQ(s.one("SELECT rent_collected_by FROM bookings")->at(0).text(), "manager");
    // A loaded booking shows its own value and keeps it as the platform is typed.
    s.run("UPDATE bookings SET rent_collected_by = 'portal', platform = 'Sito'");
    tab->filter_year->setText("2024");
    tab->refresh_bookings();
    select({whole(s.one("SELECT id FROM bookings")->at(0))});
    tab->load_selected_booking();
    EXPECT_EQ(tab->e_collected->currentText(), "Portale");
    QTest::keyClicks(tab->e_platform, " diretto");
    EXPECT_EQ(tab->e_collected->currentText(), "Portale");
}

TEST_F(BookingsTabTest, EditRightAfterClearStopsAtApartment) {
    auto b = book(2, "Bianchi", this_year("06-01"), this_year("06-04"));
    start();
    select({b});
    tab->load_selected_booking();
    tab->clear_button->click();
    EXPECT_EQ(tab->bcombo->currentText(), "");
    tab->edit_button->click();
    expect_only("warning", "Modifica prenotazione", "Seleziona un appartamento.");
    EXPECT_EQ(row(b)["guest"].text(), "Bianchi");
}

TEST_F(BookingsTabTest, SelectionChecksOfLoadAndEdit) {
    auto a = book(1, "Rossi", this_year("02-01"), this_year("02-03"));
    auto b = book(1, "Neri", this_year("02-05"), this_year("02-07"));
    start();
    tab->load_selected_booking();
    EXPECT_TRUE(dialogs::shown().empty());
    tab->edit_book();
    expect_only("warning", "Modifica prenotazione",
                "Seleziona una sola prenotazione da modificare.");
    dialogs::clear_shown();
    select({a, b});
    tab->load_selected_booking();
    expect_only("warning", "Modifica prenotazione",
                "Per modificare seleziona una sola prenotazione.");
    dialogs::clear_shown();
    tab->edit_book();
    expect_only("warning", "Modifica prenotazione",
                "Seleziona una sola prenotazione da modificare.");
}

TEST_F(BookingsTabTest, AddReadsCountsByTheCompositionRule) {
    start();
    struct Case {
        const char *a, *mt, *me, *oe, *total;
        int guests, adults, minors_taxable, minors_exempt;
    };
    const Case cases[] = {
        {"0", "0", "0", "0", "3", 3, 3, 0, 0},
        {"2", "1", "0", "1", "7", 4, 2, 1, 0},
        {"2,7", "-1", "1", "0", "1", 3, 2, 0, 1},
        {"0", "0", "0", "0", "boh", 1, 1, 0, 0},
    };
    for (const auto& c : cases) {
        fill("Casa Blu", "2024-03-01", "2024-03-04");
        tab->e_adults->setText(c.a);
        tab->e_minors_taxable->setText(c.mt);
        tab->e_minors_exempt->setText(c.me);
        tab->e_other_exempt->setText(c.oe);
        tab->e_guests->setText(c.total);
        tab->add_button->click();
        Row r = newest();
        EXPECT_EQ(whole(r["guests"]), c.guests) << c.a << " " << c.total;
        EXPECT_EQ(whole(r["adults_taxable"]), c.adults) << c.a << " " << c.total;
        EXPECT_EQ(whole(r["minors_taxable"]), c.minors_taxable);
        EXPECT_EQ(whole(r["minors_exempt"]), c.minors_exempt);
        EXPECT_DOUBLE_EQ(num(r["gross"]), 250.5);
        EXPECT_EQ(r["platform"].text(), "Booking");
        EXPECT_EQ(tab->form_texts(), default_booking_form());
    }
    EXPECT_TRUE(dialogs::shown().empty());
    EXPECT_EQ(count(), 4);
}

TEST_F(BookingsTabTest, AddChecksApartmentAndDates) {
    start();
    struct Case {
        const char *prop, *ci, *co, *text;
    };
    const Case refused[] = {
        {"", "2024-03-01", "2024-03-04", "Seleziona immobile"},
        {"Casa Blu", "2024-03-04", "2024-03-04", "Il check-out deve essere successivo al check-in"},
        {"Casa Blu", " 2024-03-01", "2024-03-04", "Inserisci check-in e check-out validi"},
        {"Casa Blu", "2024-03-01", "", "Inserisci check-in e check-out validi"},
        {"Casa Blu", "2024/03/01", "2024-03-04", "Inserisci check-in e check-out validi"},
    };
    for (const auto& c : refused) {
        dialogs::clear_shown();
        fill(c.prop, c.ci, c.co);
        tab->add_book();
        expect_only("warning", "Prenotazioni", c.text);
        EXPECT_EQ(tab->e_checkin->text(), QString::fromUtf8(c.ci));  // the form stays
    }
    EXPECT_EQ(count(), 0);

    dialogs::clear_shown();
    fill("Casa Verde", "05/03/2024", "2024-03-07");
    tab->e_gross->setText("");
    tab->add_book();
    EXPECT_TRUE(dialogs::shown().empty());
    Row r = newest();
    EXPECT_EQ(r["checkin"].text(), "05/03/2024");
    EXPECT_EQ(whole(r["property_id"]), 2);
    EXPECT_DOUBLE_EQ(num(r["gross"]), 0);
    EXPECT_TRUE(r["external_id"].is_null());
    // The list shows it after the refresh (any year).
    tab->filter_year->setText("2024");
    tab->refresh_bookings();
    EXPECT_EQ(shown_ids(), (Ids{whole(r["id"])}));
}

TEST_F(BookingsTabTest, EditTrimsDates) {
    auto b = book(1, "Rossi", this_year("02-01"), this_year("02-03"));
    start();
    select({b});
    tab->load_selected_booking();
    tab->e_checkin->setText(" 2024-03-01");
    tab->e_checkout->setText("2024-03-05 ");
    tab->edit_book();
    expect_only("information", "Modifica prenotazione", "Prenotazione aggiornata correttamente.");
    EXPECT_EQ(row(b)["checkin"].text(), "2024-03-01");
    EXPECT_EQ(row(b)["checkout"].text(), "2024-03-05");

    dialogs::clear_shown();
    tab->filter_year->setText("2024");
    tab->refresh_bookings();
    select({b});
    tab->load_selected_booking();
    tab->e_checkout->setText("2024-03-01");
    tab->edit_book();
    expect_only("warning", "Modifica prenotazione",
                "Il check-out deve essere successivo al check-in.");
    dialogs::clear_shown();
    tab->e_checkout->setText("31/02/2024");
    tab->edit_book();
    expect_only("warning", "Modifica prenotazione", "Inserisci check-in e check-out validi.");
    EXPECT_EQ(row(b)["checkout"].text(), "2024-03-05");
}

TEST_F(BookingsTabTest, EditOfSynchronisedAsksAndProtects) {
    auto b = book(1, "Lodgy", this_year("02-01"), this_year("02-03"), 100, "L-5", "Lodgify");
    auto c = book(1, "Smoo", this_year("04-01"), this_year("04-03"), 100, "S-1", "Smoobu");
    start();
    const char* question =
        "Questa prenotazione proviene da Lodgify.\n\nLe modifiche verranno applicate SOLO a "
        "Varnolt Rorora Rovorez e non modificheranno Lodgify.\n\nI valori modificati saranno "
        "protetti e non verranno sovrascritti dalle sincronizzazioni successive.\n\nProcedere?";
    select({b});
    tab->load_selected_booking();
    tab->e_guest->setText("Cambiato");
    dialogs::queue_answer(false);
    tab->edit_book();
    expect_only("question", "Modifica prenotazione Lodgify", question);
    EXPECT_EQ(row(b)["guest"].text(), "Lodgy");
    EXPECT_EQ(whole(row(b)["manual_override"]), 0);
    EXPECT_EQ(tab->e_guest->text(), "Cambiato");

    dialogs::clear_shown();
    dialogs::queue_answer(true);
    tab->edit_book();
    ASSERT_EQ(dialogs::shown().size(), 2u);
    EXPECT_EQ(dialogs::shown()[0].title, "Modifica prenotazione Lodgify");
    EXPECT_EQ(last().text, "Prenotazione aggiornata correttamente.");
    EXPECT_EQ(row(b)["guest"].text(), "Cambiato");
    EXPECT_EQ(whole(row(b)["manual_override"]), 1);
    EXPECT_EQ(row(b)["external_id"].text(), "L-5");

    dialogs::clear_shown();
    select({c});
    tab->load_selected_booking();
    dialogs::queue_answer(true);
    tab->edit_book();
    ASSERT_EQ(dialogs::shown().size(), 2u);
    EXPECT_EQ(dialogs::shown()[0].text, QString::fromUtf8(question));
    EXPECT_EQ(whole(row(c)["manual_override"]), 1);
}

TEST_F(BookingsTabTest, DeleteAsksWithCountsRecordsSynchronisedOnesAndLogs) {
    auto a = book(1, "Rossi", this_year("02-01"), this_year("02-03"));
    auto b = book(2, "Lodgy", this_year("02-05"), this_year("02-07"), 321, "L-9", "Lodgify");
    auto c = book(1, "Neri", this_year("02-09"), this_year("02-11"));
    auto keep = book(1, "Resta", this_year("03-01"), this_year("03-02"));
    start();
    tab->del_book();
    expect_only("warning", "Elimina prenotazioni", "Seleziona almeno una prenotazione.");

    const char* question =
        "Eliminare 3 prenotazioni selezionate?\n\nPrenotazioni Lodgify: 1\nPrenotazioni "
        "manuali: 2\n\nLe prenotazioni Lodgify verranno eliminate SOLO da Varnolt Rorora "
        "Rovorez.\nLodgify NON verrà modificato.\nSaranno inserite tra le Eliminate localmente "
        "e non ricompariranno alla prossima sincronizzazione.\n\nProcedere?";
    dialogs::clear_shown();
    select({a, b, c});
    tab->del_book();  // no answer queued: No
    expect_only("question", "Elimina prenotazioni", question);
    EXPECT_EQ(count(), 4);

    dialogs::clear_shown();
    dialogs::queue_answer(true);
    tab->delete_button->click();
    ASSERT_EQ(dialogs::shown().size(), 2u);
    EXPECT_EQ(dialogs::shown()[0].text, QString::fromUtf8(question));
    EXPECT_EQ(last().kind, "information");
    EXPECT_EQ(last().title, "Elimina prenotazioni");
    EXPECT_EQ(last().text, "Prenotazioni eliminate: 3\nRegistrate tra le eliminate localmente: 1");
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(shown_ids(), (Ids{keep}));

    auto ig = s.all("SELECT * FROM lodgify_ignored_bookings");
    ASSERT_EQ(ig.size(), 1u);
    EXPECT_EQ(ig[0]["external_id"].text(), "L-9");
    EXPECT_EQ(ig[0]["guest"].text(), "Lodgy");
    EXPECT_EQ(whole(ig[0]["property_id"]), 2);
    EXPECT_DOUBLE_EQ(num(ig[0]["gross"]), 321);
    auto log = s.all("SELECT level, message FROM lodgify_sync_log");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["level"].text(), "OK");
    EXPECT_EQ(log[0]["message"].text(),
              "Eliminate localmente 3 prenotazioni; 1 provenivano da Lodgify.");
}

TEST_F(BookingsTabTest, DeleteOnlyManualAsksWithoutLodgifyParagraph) {
    auto a = book(1, "Rossi", this_year("02-01"), this_year("02-03"));
    start();
    select({a});
    dialogs::queue_answer(true);
    tab->del_book();
    ASSERT_EQ(dialogs::shown().size(), 2u);
    EXPECT_EQ(dialogs::shown()[0].text,
              "Eliminare la prenotazione selezionata?\n\nPrenotazioni Lodgify: 0\nPrenotazioni "
              "manuali: 1\n\nProcedere?");
    EXPECT_EQ(last().text, "Prenotazioni eliminate: 1\nRegistrate tra le eliminate localmente: 0");
    auto log = s.all("SELECT message FROM lodgify_sync_log");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["message"].text(),
              "Eliminate localmente 1 prenotazioni; 0 provenivano da Lodgify.");
    EXPECT_TRUE(s.all("SELECT * FROM lodgify_ignored_bookings").empty());
}

TEST_F(BookingsTabTest, MonthStepsAcrossYears) {
    auto dec = book(1, "Dic", "2024-12-10", "2024-12-12");
    auto jan = book(1, "Gen", "2025-01-10", "2025-01-12");
    start();
    tab->filter_month->setCurrentText("12");
    tab->filter_year->setText("2024");
    tab->next_button->click();
    EXPECT_EQ(tab->filter_month->currentText(), "1");
    EXPECT_EQ(tab->filter_year->text(), "2025");
    EXPECT_EQ(shown_ids(), (Ids{jan}));
    tab->prev_button->click();
    EXPECT_EQ(tab->filter_month->currentText(), "12");
    EXPECT_EQ(tab->filter_year->text(), "2024");
    EXPECT_EQ(shown_ids(), (Ids{dec}));

    // "Tutti" moves from the current month, in the typed year.
    const Date t = today();
    tab->filter_month->setCurrentText("Tutti");
    tab->filter_year->setText("2019");
    tab->change_booking_month(1);
    int m = t.month == 12 ? 1 : t.month + 1;
    EXPECT_EQ(tab->filter_month->currentText(), QString::number(m));
    EXPECT_EQ(tab->filter_year->text(), t.month == 12 ? "2020" : "2019");

    // A year that is no whole number becomes the current one.
    tab->filter_month->setCurrentText("6");
    tab->filter_year->setText("20x4");
    tab->change_booking_month(-1);
    EXPECT_EQ(tab->filter_month->currentText(), "5");
    EXPECT_EQ(tab->filter_year->text(), QString::number(t.year));
}

TEST_F(BookingsTabTest, HeadingClicksSortStably) {
    auto a = book(1, "Rossi", this_year("03-05"), this_year("03-07"));
    auto b = book(1, "ROSSI", "non so", "");
    auto c = book(1, "bianchi", this_year("01-05"), this_year("01-07"));
    auto d = book(1, "rossi", this_year("02-05"), this_year("02-07"));
    start();
    EXPECT_EQ(shown_ids(), (Ids{d, c, b, a}));
    auto* h = tab->list->horizontalHeader();
    emit h->sectionClicked(4);  // Check-in
    EXPECT_EQ(tab->sort_state().col, "ci");
    EXPECT_FALSE(tab->sort_state().desc);
    EXPECT_EQ(shown_ids(), (Ids{b, c, d, a}));
    emit h->sectionClicked(4);
    EXPECT_EQ(shown_ids(), (Ids{a, d, c, b}));

    tab->sort_booking_column("guest");
    EXPECT_EQ(shown_ids(), (Ids{c, a, b, d}));
    tab->sort_booking_column("guest");
    EXPECT_EQ(shown_ids(), (Ids{a, b, d, c}));

    // The first click on "ID" turns the initial descending order around.
    tab->sort_booking_column("id");
    EXPECT_EQ(shown_ids(), (Ids{a, b, c, d}));
    // The sort state survives a refresh.
    app->refresh();
    EXPECT_EQ(shown_ids(), (Ids{a, b, c, d}));
    // A heading click rebuilds with the year as typed since.
    auto old = book(1, "Vecchio", "2001-01-01", "2001-01-02");
    app->refresh();
    tab->filter_year->setText("");
    tab->sort_booking_column("id");
    EXPECT_EQ(shown_ids(), (Ids{old, d, c, b, a}));
}

TEST_F(BookingsTabTest, UnreadableCheckinShowsUnderEveryFilter) {
    auto x = book(2, "Chissà", "boh", "");
    book(1, "Altro", "2020-05-01", "2020-05-03");
    start();
    tab->filter_prop->setCurrentText("Casa Verde");
    for (const char* month : {"Tutti", "1", "7", "12"})
        for (const char* y : {"2001", "", "2040"}) {
            tab->filter_month->setCurrentText(month);
            tab->filter_year->setText(y);
            tab->refresh_bookings();
            EXPECT_EQ(shown_ids(), (Ids{x})) << month << " " << y;
        }
    EXPECT_EQ(tab->month_summary()->rowCount(), 12);
    EXPECT_EQ(tab->month_summary()->data(tab->month_summary()->index(11, 0)).toString(), "12/2040");
    EXPECT_EQ(tab->month_summary()->data(tab->month_summary()->index(0, 1)).toString(), "1");
}

TEST_F(BookingsTabTest, VanishedApartmentChoiceListsEverything) {
    auto a = book(1, "Rossi", this_year("02-01"), this_year("02-03"));
    auto b = book(2, "Bianchi", this_year("03-01"), this_year("03-04"));
    start();
    tab->filter_prop->setCurrentText("Casa Verde");
    tab->refresh_bookings();
    EXPECT_EQ(shown_ids(), (Ids{b}));
    s.run("UPDATE properties SET name = 'Casa Viola' WHERE id = 2");
    app->refresh();
    EXPECT_EQ(tab->filter_prop->currentText(), "Casa Verde");
    EXPECT_EQ(shown_ids(), (Ids{b, a}));
}

TEST_F(BookingsTabTest, WideValuesWidenTheirColumnsAndAUsersWidthStays) {
    s.run(
        "INSERT INTO bookings (id, property_id, platform, guest, checkin, checkout, gross) "
        "VALUES (52100, 1, 'booking.com', 'x', ?, ?, 1234567.5)",
        {this_year("03-01"), this_year("03-04")});
    start();
    QHeaderView* h = tab->list->horizontalHeader();
    const QFontMetrics fm = tab->list->fontMetrics();
    tab->list_model();
    // Ids, dates and amounts whole whatever the view's width; names share
    // what is left.
    for (auto [col, text] : {std::pair{0, "52100"}, {4, "2026-03-01"}, {6, "1234567,50 €"}})
        EXPECT_GT(h->sectionSize(col), fm.horizontalAdvance(QString::fromUtf8(text))) << text;
    win->resize(1380, 860);
    win->show();
    app->nb->setCurrentWidget(app->tbook);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    EXPECT_GT(h->sectionSize(2), fm.horizontalAdvance("booking.com")) << "room for the name";
    const QFontMetrics hm = tab->summary->horizontalHeader()->fontMetrics();
    EXPECT_GT(tab->summary->horizontalHeader()->sectionSize(3),
              hm.horizontalAdvance("Tassa soggiorno"));

    // Every column can be resized, and the next rebuild leaves it so.
    EXPECT_EQ(h->sectionResizeMode(0), QHeaderView::Interactive);
    h->resizeSection(6, 60);
    tab->refresh_bookings();
    EXPECT_EQ(h->sectionSize(6), 60);
}

// The time it takes is measured by the UI benchmark; here only the order.
TEST_F(BookingsTabTest, TenThousandBookingsSortByGuestThenByNet) {
    std::vector<Params> rows;
    for (int i = 0; i < 10000; ++i)
        rows.push_back({Value(1 + i % 2), "Ospite " + std::to_string(i % 97),
                        this_year(i % 3 ? "04-01" : "05-02"), this_year("06-01"),
                        Value(100.0 + i % 50)});
    s.run_many(
        "INSERT INTO bookings (property_id, guest, checkin, checkout, gross) VALUES (?, ?, ?, ?, "
        "?)",
        rows);
    start();
    ASSERT_EQ(tab->list_model()->rowCount(), 10000);
    tab->sort_booking_column("guest");
    BookingTableModel* m = tab->list_model();
    ASSERT_EQ(m->rowCount(), 10000);
    EXPECT_EQ(m->booking_at(0)->guest, "Ospite 0");
    tab->sort_booking_column("net");
    ASSERT_EQ(m->rowCount(), 10000);
    for (int r = 1; r < m->rowCount(); ++r) {
        const BookingRec *a = m->booking_at(r - 1), *b = m->booking_at(r);
        ASSERT_TRUE(a->figures.net < b->figures.net ||
                    (a->figures.net == b->figures.net && a->id < b->id))
            << r;
    }
}

}  // namespace
}  // namespace rr

namespace rr {
namespace {

// "Imposta di soggiorno riscossa da": the platform's default for a new
// booking, the stored choice for a loaded one, and what the form says is
// written.
TEST_F(BookingsTabTest, CityTaxCollectorFollowsThePlatformAndIsWritten) {
    save_platform_default(s, {"Airbnb", true, true});
    save_platform_default(s, {"Booking", false, false});
    start();
    fill("Casa Blu", this_year("03-01").c_str(), this_year("03-04").c_str());
    EXPECT_EQ(tab->e_city_tax_by->currentText(), "Gestore");
    tab->e_platform->clear();
    QTest::keyClicks(tab->e_platform, "Airbnb");
    EXPECT_EQ(tab->e_city_tax_by->currentText(), "Portale");
    tab->add_button->click();
    EXPECT_EQ(newest()["city_tax_collected_by"].text(), "portal");
    EXPECT_EQ(newest()["platform"].text(), "Airbnb");

    // The user's own choice against the default.
    fill("Casa Blu", this_year("04-01").c_str(), this_year("04-04").c_str());
    tab->e_platform->clear();
    QTest::keyClicks(tab->e_platform, "Airbnb");
    tab->e_city_tax_by->setCurrentText("Gestore");
    tab->add_button->click();
    const std::int64_t id = whole(newest()["id"]);
    EXPECT_EQ(newest()["city_tax_collected_by"].text(), "manager");

    // Loaded back as stored, and edited.
    auto loaded = booking_form_texts(s, id);
    ASSERT_TRUE(loaded);
    tab->set_form_texts(*loaded);
    EXPECT_EQ(tab->e_city_tax_by->currentText(), "Gestore");
    tab->refresh_bookings();
    select({id});
    tab->e_city_tax_by->setCurrentText("Portale");
    tab->edit_button->click();
    EXPECT_EQ(row(id)["city_tax_collected_by"].text(), "portal");
}

// Two apartments of one name, told apart by city (a third by id), each in
// every apartment drop-down of the window; a booking saved for either lands
// on that one and loads back under its shown name.
TEST_F(BookingsTabTest, ApartmentsOfOneNameAreEachChosenInEveryDropDown) {
    s.run("INSERT INTO properties (name, city) VALUES ('Casa Rosa', 'Roma')");
    const auto roma = s.last_insert_id();
    s.run("INSERT INTO properties (name, city) VALUES ('Casa Rosa', 'Milano')");
    const auto milano = s.last_insert_id();
    s.run("INSERT INTO properties (name) VALUES ('Casa Rosa')");
    const auto bare = s.last_insert_id();
    start();
    app->refresh();
    const QStringList shown{"Casa Rosa (Roma)", "Casa Rosa (Milano)",
                            "Casa Rosa (#" + QString::number(bare) + ")"};
    int selectors = 0;
    for (QComboBox* cb : win->findChildren<QComboBox*>()) {
        if (cb->findText("Casa Verde", Qt::MatchExactly) < 0) continue;
        ++selectors;
        for (const QString& n : shown)
            EXPECT_GE(cb->findText(n, Qt::MatchExactly), 0)
                << qPrintable(cb->objectName()) << " " << qPrintable(n);
        EXPECT_LT(cb->findText("Casa Rosa", Qt::MatchExactly), 0) << qPrintable(cb->objectName());
    }
    EXPECT_GE(selectors, 10);
    EXPECT_EQ(app->prop_id(shown[0]), roma);
    EXPECT_EQ(app->prop_id(shown[1]), milano);
    EXPECT_EQ(app->prop_id(shown[2]), bare);

    for (const auto& [name, pid] : {std::pair{shown[1], milano}, std::pair{shown[0], roma}}) {
        fill("Casa Verde", "2024-03-01", "2024-03-04");
        tab->bcombo->setCurrentText(name);
        tab->add_button->click();
        const Row r = newest();
        EXPECT_EQ(whole(r["property_id"]), pid) << qPrintable(name);
        tab->filter_year->setText("2024");
        tab->refresh_bookings();
        select({whole(r["id"])});
        tab->load_selected_booking();
        EXPECT_EQ(tab->bcombo->currentText(), name);
    }
}

// Days in the list as gg/mm/aaaa whatever form they were stored in, the
// stored text left as it was; one that does not read shown as stored, in
// red, with a word on why.
TEST_F(BookingsTabTest, ListShowsDaysTheItalianWayAndUnreadableOnesInRed) {
    const struct {
        const char *ci, *co, *shown_ci, *shown_co;
        bool ci_red, co_red;
    } cases[] = {
        {"2024-03-05", "2024-03-08", "05/03/2024", "08/03/2024", false, false},
        {"06/03/2024", "2024-03-09", "06/03/2024", "09/03/2024", false, false},
        {" 07/03/2024", "2024-03-09", " 07/03/2024", "09/03/2024", true, false},
        {"abc", "2024-03-10", "abc", "10/03/2024", true, false},
        {"2024-03-07", "02028-6-26", "07/03/2024", "02028-6-26", false, true},
    };
    Ids ids;
    for (const auto& c : cases) ids.push_back(book(1, "Rossi", c.ci, c.co));
    start();
    tab->filter_year->setText("");
    tab->refresh_bookings();
    auto* m = tab->list_model();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        int r = 0;
        while (r < m->rowCount() && m->id_at(r) != ids[i]) ++r;
        ASSERT_LT(r, m->rowCount()) << i;
        const auto& c = cases[i];
        for (const auto& [col, shown, red, stored] : {std::tuple{4, c.shown_ci, c.ci_red, c.ci},
                                                      std::tuple{5, c.shown_co, c.co_red, c.co}}) {
            const QModelIndex at = m->index(r, col);
            EXPECT_EQ(at.data().toString(), QString::fromUtf8(shown)) << i << " " << col;
            EXPECT_EQ(at.data(Qt::ForegroundRole).isValid(), red) << i << " " << col;
            const QString tip = at.data(Qt::ToolTipRole).toString();
            EXPECT_EQ(tip.contains(QString::fromUtf8(stored)), red) << qPrintable(tip);
        }
        EXPECT_EQ(row(ids[i])["checkin"].text(), c.ci);  // stored as it was
    }
}

// A search looks in every month of the year, accents and case aside; the
// line beside it says what it found and how many are in the month chosen.
TEST_F(BookingsTabTest, SearchLooksInEveryMonthAndSaysWhatItFound) {
    const auto march = book(1, "Jürgen Müller", "2024-03-05", "2024-03-08");
    const auto june = book(2, "Anna Muller", "2024-06-01", "2024-06-04");
    book(1, "Rossi", "2024-03-10", "2024-03-12");
    book(1, "Muller vecchio", "2023-03-10", "2023-03-12");  // another year
    start();
    tab->filter_year->setText("2024");
    tab->filter_month->setCurrentText("3");
    tab->refresh_bookings();
    EXPECT_EQ(tab->list_model()->rowCount(), 2);
    EXPECT_FALSE(tab->search_result->isVisibleTo(tab));

    tab->search->setText("MULLER");
    Ids found = shown_ids();
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (Ids{march, june}));
    EXPECT_TRUE(tab->search_result->isVisibleTo(tab));
    EXPECT_EQ(tab->search_result->text(), "2 risultati in tutti i mesi, 1 in marzo");

    tab->search->setText("zzz");
    EXPECT_EQ(tab->list_model()->rowCount(), 0);
    EXPECT_EQ(tab->search_result->text(), "nessun risultato");

    tab->search->clear();
    EXPECT_EQ(tab->list_model()->rowCount(), 2);  // the month again
    EXPECT_FALSE(tab->search_result->isVisibleTo(tab));
}

}  // namespace
}  // namespace rr
