// The settings and owner-contract tabs inside the window: which of their
// operations refresh the whole window and which redraw their own tab only,
// and what a refresh does to unsaved changes of the settings form.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <map>

#include "app_fixture.h"
#include "base/dates.h"
#include "ui/models/booking_table_model.h"
#include "ui/models/contract_table_model.h"
#include "ui/models/property_table_model.h"
#include "ui/tabs/bookings_tab.h"
#include "ui/tabs/contracts_tab.h"
#include "ui/tabs/properties_tab.h"
#include "ui/tabs/settings_tab.h"

namespace rr {
namespace {

// The window, counting its refreshes.
class CountingApp : public App {
  public:
    using App::App;
    void refresh() override {
        ++refreshes;
        App::refresh();
    }
    int refreshes = 0;
};

class SettingsContractsWindowTest : public test::AppFixture {
  protected:
    // The fixture's window, with a counting application object and one
    // apartment with one booking in it from the start.
    void SetUp() override {
        dialogs::clear_shown();
        store = std::make_unique<Store>(dir / "rr.db");
        blu = insert_property("Casa Blu");
        store->run("UPDATE properties SET owner = 'Anna Rossi' WHERE id = ?", {blu});
        // An Airbnb booking of this year: its commission follows the global percent.
        store->run(
            "INSERT INTO bookings (property_id, platform, guest, checkin, checkout, gross) "
            "VALUES (?, 'Airbnb', 'Verdi', ?, ?, 1000)",
            {blu, year + "-03-01", year + "-03-04"});
        window = std::make_unique<QMainWindow>();
        app = counting = new CountingApp(*store, window.get());
        counting->refreshes = 0;
        set = app->tab<SettingsTab>();
        contracts = app->tab<ContractsTab>();
        bookings = app->tab<BookingsTab>();
        ASSERT_TRUE(set && contracts && bookings);
        window->show();
    }

    void show_tab(QWidget* frame) {
        app->nb->setCurrentWidget(frame);
        QApplication::processEvents();
    }
    static void choose(QComboBox* cb, const QString& text) {
        cb->setCurrentText(text);
        ASSERT_EQ(cb->currentText(), text);
        emit cb->activated(cb->currentIndex());
    }
    std::map<Tab*, int> draws() const {
        std::map<Tab*, int> out;
        for (Tab* t : app->all_tabs()) out[t] = t->draws();
        return out;
    }
    void expect_only_shown(const char* kind, const char* title, const char* text) {
        ASSERT_EQ(dialogs::shown().size(), 1u);
        EXPECT_EQ(dialogs::shown()[0].kind, kind);
        EXPECT_EQ(dialogs::shown()[0].title, QString::fromUtf8(title));
        EXPECT_EQ(dialogs::shown()[0].text, QString::fromUtf8(text));
        dialogs::clear_shown();
    }
    double airbnb_commission() {
        BookingTableModel* m = bookings->list_model();
        EXPECT_EQ(m->rowCount(), 1);
        return m->rowCount() ? m->booking_at(0)->figures.platform : -1;
    }

    const std::string year = std::to_string(today().year);
    CountingApp* counting = nullptr;  // the fixture's app
    SettingsTab* set = nullptr;
    ContractsTab* contracts = nullptr;
    BookingsTab* bookings = nullptr;
    std::int64_t blu = 0;
};

TEST_F(SettingsContractsWindowTest, BothTabsSitInTheirFramesWithTheirSelectors) {
    EXPECT_EQ(set->parentWidget(), app->tset);
    EXPECT_EQ(contracts->parentWidget(), app->tcontract);
    EXPECT_EQ(set->title(), "Impostazioni");
    EXPECT_EQ(contracts->title(), "Contratti proprietari");
    EXPECT_EQ(choices(set->setcombo), (QStringList{"Tutti gli appartamenti", "Casa Blu"}));
    EXPECT_EQ(set->setcombo->currentText(), "Tutti gli appartamenti");
    EXPECT_EQ(choices(contracts->contract_combo), QStringList{"Casa Blu"});
    EXPECT_EQ(contracts->contract_prop(), "") << "starts empty";

    show_tab(app->tset);
    EXPECT_FALSE(set->stale());
    EXPECT_EQ(set->field("airbnb")->text(), "14.0");
    EXPECT_EQ(contracts->table_model()->rowCount(), 1);
    EXPECT_TRUE(dialogs::shown().empty());
}

TEST_F(SettingsContractsWindowTest, SavingSettingsRefreshesEveryTab) {
    show_tab(app->tset);
    EXPECT_DOUBLE_EQ(airbnb_commission(), 140);
    // Written without a refresh: the next one must bring it everywhere.
    store->run("INSERT INTO properties (name) VALUES ('Casa Verde')");
    const auto before = draws();

    set->field("airbnb")->setText("16");
    set->save_button->click();
    expect_only_shown("information", "Impostazioni", "Impostazioni salvate");
    EXPECT_EQ(counting->refreshes, 1);
    EXPECT_EQ(set->draws(), before.at(set) + 1) << "the shown tab draws at once";
    EXPECT_EQ(set->field("airbnb")->text(), "16.0");
    for (Tab* t : app->all_tabs())
        if (t != set) {
            EXPECT_TRUE(t->stale()) << t->title().toStdString();
        }

    EXPECT_DOUBLE_EQ(airbnb_commission(), 160);
    EXPECT_EQ(app->tab<PropertiesTab>()->table_model()->rowCount(), 2);
    EXPECT_EQ(contracts->table_model()->rowCount(), 2);
    EXPECT_EQ(choices(contracts->contract_combo), (QStringList{"Casa Blu", "Casa Verde"}));
    EXPECT_EQ(choices(bookings->bcombo), (QStringList{"Casa Blu", "Casa Verde"}));
    EXPECT_EQ(choices(set->setcombo),
              (QStringList{"Tutti gli appartamenti", "Casa Blu", "Casa Verde"}));
}

TEST_F(SettingsContractsWindowTest, ABookingWriteReplacesUnsavedSettingsChanges) {
    show_tab(app->tset);
    set->field("pm")->setText("99");
    set->s_lod_children_exempt->setChecked(true);
    // Moving between tabs alone keeps what was typed.
    show_tab(app->tbook);
    show_tab(app->tset);
    EXPECT_EQ(set->field("pm")->text(), "99");

    show_tab(app->tbook);
    bookings->bcombo->setCurrentText("Casa Blu");
    bookings->e_guest->setText("Bianchi");
    bookings->e_checkin->setText(QString::fromStdString(year + "-05-01"));
    bookings->e_checkout->setText(QString::fromStdString(year + "-05-03"));
    bookings->e_gross->setText("200");
    bookings->add_button->click();
    EXPECT_TRUE(dialogs::shown().empty());
    EXPECT_EQ(store->all("SELECT id FROM bookings").size(), 2u);
    EXPECT_EQ(counting->refreshes, 1);

    show_tab(app->tset);
    EXPECT_EQ(set->field("pm")->text(), "20.0") << "the stored value is back";
    EXPECT_FALSE(set->s_lod_children_exempt->isChecked());
    EXPECT_EQ((*store->one("SELECT pm FROM settings WHERE id = 1"))["pm"], Value(20.0));

    // Likewise while the form is on screen.
    set->field("pm")->setText("77");
    app->tab<PropertiesTab>()->field("name")->setText("Casa Verde");
    app->tab<PropertiesTab>()->add_prop();
    EXPECT_EQ(set->field("pm")->text(), "20.0");
}

TEST_F(SettingsContractsWindowTest, SavingOrDeletingAContractRedrawsOnlyItsOwnTab) {
    show_tab(app->tcontract);
    choose(contracts->contract_combo, "Casa Blu");
    EXPECT_EQ(contracts->field("owner_name")->text(), "Anna Rossi");
    contracts->field("iban")->setText("IT60X054");
    contracts->field("start_date")->setText("01/03/2025");
    const auto before = draws();
    const auto loads = app->snapshot_loads();

    contracts->save_button->click();
    expect_only_shown("information", "Contratti", "Contratto salvato");
    EXPECT_EQ(counting->refreshes, 0) << "no refresh of the window";
    EXPECT_EQ(app->snapshot_loads(), loads + 1);
    for (Tab* t : app->all_tabs())
        EXPECT_EQ(t->draws(), before.at(t) + (t == contracts ? 1 : 0)) << t->title().toStdString();
    EXPECT_EQ(contracts->table_model()->index(0, 4).data().toString(), "IT60X054");
    EXPECT_EQ(contracts->table_model()->index(0, 2).data().toString(), "01/03/2025 / -");

    dialogs::queue_answer(true);
    contracts->delete_button->click();
    expect_only_shown("question", "Contratti", "Eliminare il contratto selezionato?");
    EXPECT_EQ(counting->refreshes, 0);
    EXPECT_EQ(contracts->draws(), before.at(contracts) + 2);
    EXPECT_EQ(contracts->table_model()->index(0, 4).data().toString(), "");
    EXPECT_EQ(contracts->field("iban")->text(), "");
    EXPECT_FALSE(store->one("SELECT * FROM owner_contracts"));
}

TEST_F(SettingsContractsWindowTest, ARefreshRedrawsTheContractsTableAndKeepsItsChoice) {
    show_tab(app->tcontract);
    choose(contracts->contract_combo, "Casa Blu");
    store->run("UPDATE properties SET name = 'Casa Azzurra' WHERE id = ?", {blu});
    store->run("INSERT INTO owner_contracts (property_id, owner_name) VALUES (?, 'Verdi')", {blu});
    app->refresh();
    EXPECT_EQ(contracts->contract_prop(), "Casa Blu") << "the old name stays shown";
    EXPECT_EQ(choices(contracts->contract_combo), QStringList{"Casa Azzurra"});
    ContractTableModel* m = contracts->table_model();
    ASSERT_EQ(m->rowCount(), 1);
    EXPECT_EQ(m->index(0, 0).data().toString(), "Casa Azzurra");
    EXPECT_EQ(m->index(0, 1).data().toString(), "Verdi");
}

}  // namespace
}  // namespace rr
