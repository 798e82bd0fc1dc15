// "Prenotazioni eliminate localmente": what it lists, and its two restores
// with their questions, log lines and boxes.
#include <QAbstractItemView>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include "base/dates.h"
#include "lodgify/ignored.h"
#include "store/lodgify_tables.h"
#include "tab_fixture.h"
#include "ui/models/text_table_model.h"
#include "ui/pages/ignored_bookings_window.h"
#include "ui/pages/lodgify_tab.h"

namespace rr {
namespace {

class IgnoredWindowTest : public test::TabFixture {
  protected:
    test::TempDir keys;
    std::unique_ptr<LodgifyTab> tab;
    std::int64_t blu = 0, verde = 0;

    void SetUp() override {
        blu = insert_property("Casa Blu");
        verde = insert_property("Casa Verde");
        tab = std::make_unique<LodgifyTab>(ctx, nullptr, CredentialVault(keys / "k.key"));
    }
    void TearDown() override { tab.reset(); }

    void ignore(const std::string& id, std::int64_t pid, const std::string& guest,
                const std::string& at, double gross = 123.456) {
        store.run(
            "INSERT INTO lodgify_ignored_bookings (external_id, external_property_id, "
            "property_id, guest, checkin, checkout, platform, gross, ignored_at, reason) "
            "VALUES (?, '1001', ?, ?, '2030-05-01', '2030-05-04', 'Airbnb', ?, ?, "
            "'Eliminata manualmente')",
            {id, pid, guest, gross, at});
    }
    IgnoredBookingsWindow* open() {
        tab->ignored_button->click();
        return tab->ignored_window();
    }
    std::vector<std::string> ids_stored() {
        std::vector<std::string> out;
        for (const Row& r :
             store.all("SELECT external_id FROM lodgify_ignored_bookings ORDER BY external_id"))
            out.push_back(r.at(0).text());
        return out;
    }
    std::vector<std::string> ids_shown(IgnoredBookingsWindow* w) {
        std::vector<std::string> out;
        for (const auto& row : w->model()->rows()) out.push_back(row[0]);
        return out;
    }
    std::vector<SourceLogEntry> log() { return lodgify_log_entries(store); }
};

TEST_F(IgnoredWindowTest, ListsNewestFirstWithApartmentNamesAndTheCount) {
    ignore("L-1", blu, "Mario", "2025-03-01T10:00:00.000001");
    ignore("L-2", verde, "Anna", "2025-03-02T10:00:00.000001", 50);
    ignore("L-3", 999, "Senza casa", "2025-02-01T10:00:00.000001");  // apartment deleted
    store.run(
        "INSERT INTO lodgify_ignored_bookings (external_id, property_id, gross) "
        "VALUES ('S-9', NULL, NULL)");  // another source, nearly empty

    IgnoredBookingsWindow* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Prenotazioni eliminate localmente");
    EXPECT_EQ(w->size(), QSize(1050, 520));
    EXPECT_FALSE(w->isModal());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->table->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_TRUE(w->explanation->text().startsWith(
        "Qui compaiono soltanto le prenotazioni Lodgify eliminate manualmente da Rorora Rovorez."));
    EXPECT_EQ(w->count_line->text(), "Prenotazioni eliminate localmente: 4");
    EXPECT_EQ(w->restore_selected_button->text(), "Ripristina selezionate");
    EXPECT_EQ(w->restore_all_button->text(), "Ripristina tutte");
    EXPECT_EQ(w->close_button->text(), "Chiudi");

    QStringList headings;
    for (int c = 0; c < w->model()->columnCount(); ++c)
        headings << w->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headings, QStringList({"ID Lodgify", "Immobile", "Ospite", "Check-in", "Check-out",
                                     "Piattaforma", "Lordo", "Ignorata il"}));
    EXPECT_GT(w->table->horizontalHeader()->sectionSize(0),
              w->table->fontMetrics().horizontalAdvance("ID Lodgify"));

    ASSERT_EQ(w->model()->rows().size(), 4u);
    EXPECT_EQ(w->model()->rows()[0],
              (std::vector<std::string>{"L-2", "Casa Verde", "Anna", "2030-05-01", "2030-05-04",
                                        "Airbnb", "50,00 €", "02/03/2025 10:00:00"}));
    EXPECT_EQ(w->model()->rows()[1][6], "123,46 €");
    // A text cut by its column shows whole on hovering; the stored time as
    // the window shows times.
    EXPECT_EQ(w->model()->data(w->model()->index(0, 7), Qt::ToolTipRole).toString(),
              "02/03/2025 10:00:00");
    EXPECT_EQ(w->model()->rows()[2][0], "L-3");
    EXPECT_EQ(w->model()->rows()[2][1], "");
    EXPECT_EQ(w->model()->rows()[3],
              (std::vector<std::string>{"S-9", "", "", "", "", "", "0,00 €", ""}));
    EXPECT_TRUE(dialogs::shown().empty());

    // Not modal, and every opening is a further window.
    IgnoredBookingsWindow* second = open();
    EXPECT_NE(second, w);
    w->close_button->click();
    EXPECT_TRUE(second->isVisible());
}

TEST_F(IgnoredWindowTest, RestoreSelectedAsksOnceDeletesLogsAndTells) {
    ignore("L-1", blu, "Mario", "2025-03-01T10:00:00.000001");
    ignore("L-2", verde, "Anna", "2025-03-02T10:00:00.000001");
    ignore("L-3", blu, "Luca", "2025-03-03T10:00:00.000001");
    IgnoredBookingsWindow* w = open();

    // Nothing selected.
    w->restore_selected_button->click();
    ASSERT_EQ(dialogs::shown().size(), 1u);
    EXPECT_EQ(dialogs::shown()[0].kind, "warning");
    EXPECT_EQ(dialogs::shown()[0].title, "Ripristino");
    EXPECT_EQ(dialogs::shown()[0].text, "Seleziona almeno una prenotazione");
    dialogs::clear_shown();

    // Two selected, answered No: nothing changes.
    w->select_ids({"L-1", "L-3"});
    dialogs::queue_answer(false);
    w->restore_selected_button->click();
    ASSERT_EQ(dialogs::shown().size(), 1u);
    EXPECT_EQ(dialogs::shown()[0].kind, "question");
    EXPECT_EQ(dialogs::shown()[0].title, "Ripristino");
    EXPECT_EQ(dialogs::shown()[0].text,
              "Ripristinare 2 prenotazioni selezionate?\n\nSaranno reimportate alla prossima "
              "sincronizzazione Lodgify.");
    EXPECT_EQ(ids_stored().size(), 3u);
    EXPECT_TRUE(log().empty());
    dialogs::clear_shown();

    // Yes: both go, one log entry with the count 2, and the box.
    dialogs::queue_answer(true);
    w->restore_selected_button->click();
    ASSERT_EQ(dialogs::shown().size(), 2u);
    EXPECT_EQ(dialogs::shown()[1].kind, "information");
    EXPECT_EQ(dialogs::shown()[1].title, "Ripristino");
    EXPECT_EQ(dialogs::shown()[1].text,
              "Prenotazioni ripristinate.\nPremi Sincronizza prenotazioni per reimportarle.");
    EXPECT_EQ(ids_stored(), std::vector<std::string>{"L-2"});
    EXPECT_EQ(ids_shown(w), std::vector<std::string>{"L-2"});
    EXPECT_EQ(w->count_line->text(), "Prenotazioni eliminate localmente: 1");
    ASSERT_EQ(log().size(), 1u);
    EXPECT_EQ(log()[0].level, "OK");
    EXPECT_EQ(log()[0].message, "Ripristinate 2 prenotazioni ignorate.");
    // The tab's log view shows it at once.
    EXPECT_EQ(tab->log_model()->rows().front().message, "Ripristinate 2 prenotazioni ignorate.");
}

TEST_F(IgnoredWindowTest, RestoreAllAsksWithTheStoredCountLogsAndShowsNoBox) {
    IgnoredBookingsWindow* w = open();
    // Empty: nothing happens and nothing is shown.
    w->restore_all_button->click();
    EXPECT_TRUE(dialogs::shown().empty());
    EXPECT_TRUE(log().empty());

    // Entries added after the window opened are counted from the store.
    ignore("L-1", blu, "Mario", "2025-03-01T10:00:00.000001");
    ignore("L-2", verde, "Anna", "2025-03-02T10:00:00.000001");
    ignore("L-3", blu, "Luca", "2025-03-03T10:00:00.000001");
    EXPECT_EQ(w->count_line->text(), "Prenotazioni eliminate localmente: 0");

    dialogs::queue_answer(false);
    w->restore_all_button->click();
    ASSERT_EQ(dialogs::shown().size(), 1u);
    EXPECT_EQ(dialogs::shown()[0].kind, "question");
    EXPECT_EQ(dialogs::shown()[0].title, "Ripristina tutte");
    EXPECT_EQ(dialogs::shown()[0].text, "Ripristinare tutte le 3 prenotazioni ignorate?");
    EXPECT_EQ(ids_stored().size(), 3u);
    dialogs::clear_shown();

    dialogs::queue_answer(true);
    w->restore_all_button->click();
    ASSERT_EQ(dialogs::shown().size(), 1u);  // the question only
    EXPECT_TRUE(ids_stored().empty());
    EXPECT_TRUE(w->model()->rows().empty());
    EXPECT_EQ(w->count_line->text(), "Prenotazioni eliminate localmente: 0");
    ASSERT_EQ(log().size(), 1u);
    EXPECT_EQ(log()[0].message, "Ripristinate tutte le 3 prenotazioni ignorate.");
}

TEST_F(IgnoredWindowTest, ABookingDeletedAgainShowsOnceWithTheLaterTime) {
    Row booking = store
                      .one(
                          "SELECT 'L-7' AS external_id, '1001' AS external_property_id, ? AS "
                          "property_id, 'Mario' AS guest, '2030-01-01' AS checkin, "
                          "'2030-01-03' AS checkout, 'Airbnb' AS platform, '80' AS gross",
                          {blu})
                      .value();
    lodgify_ignore_booking(store, booking);
    std::string first = store.one("SELECT ignored_at FROM lodgify_ignored_bookings")->at(0).text();
    lodgify_ignore_booking(store, booking);
    std::string later = store.one("SELECT ignored_at FROM lodgify_ignored_bookings")->at(0).text();
    EXPECT_GE(later, first);
    IgnoredBookingsWindow* w = open();
    ASSERT_EQ(w->model()->rows().size(), 1u);
    EXPECT_EQ(w->model()->rows()[0][7], shown_time(later));
    EXPECT_EQ(w->model()->rows()[0][6], "80,00 €");
}

}  // namespace
}  // namespace rr
