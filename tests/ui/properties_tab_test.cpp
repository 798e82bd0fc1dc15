#include "ui/tabs/properties_tab.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "app_fixture.h"
#include "base/numbers.h"
#include "support/held_writer.h"
#include "ui/models/property_table_model.h"
#include "ui/tabs/bookings_tab.h"

namespace rr {
namespace {

using Fields = std::vector<std::pair<std::string, QString>>;

class PropertiesTabTest : public test::AppFixture {
  protected:
    PropertiesTab* tab() { return app->tab<PropertiesTab>(); }

    void type(const Fields& values) {
        for (const auto& [key, text] : values) tab()->field(key)->setText(text);
    }
    void add(const Fields& values) {
        tab()->clear_property_form();
        type(values);
        tab()->add_button->click();
    }
    std::int64_t id_of(const std::string& name) {
        auto r = store->one("SELECT id FROM properties WHERE name = ?", {name});
        return r ? r->get("id").as_int() : 0;
    }
    Row prop(std::int64_t id) {
        return store->one("SELECT * FROM properties WHERE id = ?", {id}).value_or(Row());
    }
    std::optional<Row> own_settings(std::int64_t id) {
        return store->one("SELECT * FROM property_settings WHERE property_id = ?", {id});
    }
    void select(std::initializer_list<std::int64_t> ids) {
        QTableView* t = tab()->table;
        t->clearSelection();
        for (std::int64_t id : ids)
            for (int r = 0; r < tab()->table_model()->rowCount(); ++r)
                if (tab()->table_model()->id_at(r) == id)
                    t->selectionModel()->select(
                        tab()->table_model()->index(r, 0),
                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QString text(const std::string& key) { return tab()->field(key)->text(); }
    void expect_only_shown(const char* kind, const char* title, const char* message) {
        ASSERT_EQ(dialogs::shown().size(), 1u);
        EXPECT_EQ(dialogs::shown()[0].kind, kind);
        EXPECT_EQ(dialogs::shown()[0].title, QString::fromUtf8(title));
        EXPECT_EQ(dialogs::shown()[0].text, QString::fromUtf8(message));
        dialogs::clear_shown();
    }
};

TEST_F(PropertiesTabTest, AddStoresTheFormClearsItAndListsTheApartment) {
    add({{"name", "Casa Blu"},
         {"address", "Via Roma 1"},
         {"owner", "Rossi"},
         {"city", "Roma"},
         {"cin", "IT1"},
         {"cir", "R1"},
         {"manager", "Anna"},
         {"beds", "4"},
         {"notes", "n"}});
    EXPECT_TRUE(dialogs::shown().empty());
    std::int64_t id = id_of("Casa Blu");
    ASSERT_NE(id, 0);
    EXPECT_EQ(prop(id)["address"].text(), "Via Roma 1");
    EXPECT_EQ(prop(id)["notes"].text(), "n");
    EXPECT_EQ(prop(id)["beds"].as_int(), 4);
    EXPECT_TRUE(own_settings(id));
    for (const std::string& k : PropertyFields::keys()) EXPECT_TRUE(text(k).isEmpty()) << k;
    ASSERT_EQ(tab()->table_model()->rowCount(), 1);
    const QStringList expected{
        QString::number(id), "Casa Blu", "Via Roma 1", "Rossi", "Roma", "IT1", "R1", "Anna", "4"};
    for (int c = 0; c < 9; ++c)
        EXPECT_EQ(tab()->table_model()->index(0, c).data().toString(), expected[c]) << c;
    EXPECT_EQ(tab()->table_model()->headerData(8, Qt::Horizontal).toString(), "Posti");
}

// Another program holding the file's write lock past the busy time-out: the
// save fails with the store's Italian sentence before SQLite's reason, and
// the form keeps what was typed.
TEST_F(PropertiesTabTest, SaveWhileAnotherProgramWritesShowsTheDatabaseInUse) {
    using namespace std::chrono_literals;
    test::HeldWriter other(store->file(), 6000ms);
    add({{"name", "Casa Blu"}});
    expect_only_shown("error", "Immobili",
                      "Il database è in uso da un altro programma. (database is locked)");
    EXPECT_EQ(text("name"), "Casa Blu");
    other.wait();
    EXPECT_EQ(id_of("Casa Blu"), 0);
}

TEST_F(PropertiesTabTest, AddWithEmptyOrDuplicateNameWarnsAndKeepsTheForm) {
    add({{"name", "Casa Blu"}});
    add({{"name", "   "}, {"address", "Via 2"}});
    expect_only_shown("warning", "Immobili", "Inserisci il nome");
    EXPECT_EQ(text("address"), "Via 2");

    add({{"name", " casa BLU "}, {"address", "Via 3"}});
    expect_only_shown("warning", "Immobili", "Esiste già un altro immobile con questo nome.");
    EXPECT_EQ(text("name"), " casa BLU ");
    EXPECT_EQ(store->all("SELECT id FROM properties").size(), 1u);
}

TEST_F(PropertiesTabTest, AddInCiampinoInAnyCaseSetsExemptAgeTenWhateverGlobalSays) {
    store->run("UPDATE settings SET tax_exempt_age = 16, lodgify_children_exempt = 0, pm = 25");
    add({{"name", "  Villa  "}, {"city", "  CIAMPINO "}});
    std::int64_t id = id_of("  Villa  ");
    ASSERT_NE(id, 0) << "name stored with its blanks";
    EXPECT_EQ(prop(id)["city"].text(), "  CIAMPINO ");
    auto st = own_settings(id);
    ASSERT_TRUE(st);
    EXPECT_EQ((*st)["tax_exempt_age"].as_int(), 10);
    EXPECT_EQ((*st)["lodgify_children_exempt"].as_int(), 1);
    EXPECT_EQ(num((*st)["pm"]), 25);
}

TEST_F(PropertiesTabTest, EditToCiampinoKeepsASetExemptAgeAndTrimsTheFields) {
    add({{"name", "  Villa  "}, {"city", "Roma"}});
    std::int64_t id = id_of("  Villa  ");
    store->run("UPDATE property_settings SET tax_exempt_age = 12 WHERE property_id = ?", {id});
    app->refresh();
    select({id});
    tab()->load_selected_property();
    EXPECT_EQ(text("name"), "  Villa  ");
    type({{"city", " Ciampino"}});
    tab()->edit_button->click();
    expect_only_shown("information", "Modifica immobile", "Immobile aggiornato correttamente.");
    EXPECT_EQ(prop(id)["name"].text(), "Villa");
    EXPECT_EQ(prop(id)["city"].text(), "Ciampino");
    EXPECT_EQ((*own_settings(id))["tax_exempt_age"].as_int(), 12);
    EXPECT_EQ((*own_settings(id))["lodgify_children_exempt"].as_int(), 1);
    EXPECT_TRUE(text("name").isEmpty());
    EXPECT_TRUE(tab()->selected_ids().empty()) << "a refill empties the selection";
}

TEST_F(PropertiesTabTest, EditWritesTheLoadedValuesIntoTheRowSelectedAtTheClick) {
    add({{"name", "A"}, {"address", "Via A"}, {"owner", "Ada"}, {"beds", "3"}, {"notes", "na"}});
    add({{"name", "B"}, {"address", "Via B"}, {"owner", "Bea"}, {"beds", "5"}});
    std::int64_t a = id_of("A"), b = id_of("B");

    select({a});
    tab()->load_selected_property();
    EXPECT_EQ(text("address"), "Via A");
    EXPECT_EQ(text("beds"), "3");
    select({b});
    // A's own name belongs to an apartment other than B.
    tab()->edit_prop();
    expect_only_shown("warning", "Modifica immobile",
                      "Esiste già un altro immobile con questo nome.");
    EXPECT_EQ(prop(b)["address"].text(), "Via B");

    type({{"name", "C"}});
    tab()->edit_prop();
    expect_only_shown("information", "Modifica immobile", "Immobile aggiornato correttamente.");
    EXPECT_EQ(prop(b)["name"].text(), "C");
    EXPECT_EQ(prop(b)["address"].text(), "Via A");
    EXPECT_EQ(prop(b)["owner"].text(), "Ada");
    EXPECT_EQ(prop(b)["beds"].as_int(), 3);
    EXPECT_EQ(prop(b)["notes"].text(), "na");
    EXPECT_EQ(prop(a)["name"].text(), "A");
    EXPECT_EQ(prop(a)["address"].text(), "Via A");
}

TEST_F(PropertiesTabTest, RenameWithOtherCapitalsAcceptedButNotToAnothersName) {
    add({{"name", "Casa Rossa"}});
    add({{"name", "Casa Blu"}});
    std::int64_t blu = id_of("Casa Blu");

    select({blu});
    type({{"name", "CASA BLU"}});
    tab()->edit_prop();
    expect_only_shown("information", "Modifica immobile", "Immobile aggiornato correttamente.");
    EXPECT_EQ(prop(blu)["name"].text(), "CASA BLU");

    select({blu});
    type({{"name", "casa rossa"}, {"city", "Milano"}});
    tab()->edit_prop();
    expect_only_shown("warning", "Modifica immobile",
                      "Esiste già un altro immobile con questo nome.");
    EXPECT_EQ(prop(blu)["name"].text(), "CASA BLU");
    EXPECT_EQ(text("name"), "casa rossa");
}

TEST_F(PropertiesTabTest, EditNeedsOneRowAndAName) {
    add({{"name", "A"}});
    add({{"name", "B"}});
    type({{"name", "X"}});
    tab()->edit_prop();
    expect_only_shown("warning", "Modifica immobile", "Seleziona un solo immobile da modificare.");
    select({id_of("A"), id_of("B")});
    tab()->edit_prop();
    expect_only_shown("warning", "Modifica immobile", "Seleziona un solo immobile da modificare.");
    select({id_of("A")});
    type({{"name", "  "}});
    tab()->edit_prop();
    expect_only_shown("warning", "Modifica immobile", "Inserisci il nome dell'immobile.");
    EXPECT_NE(id_of("A"), 0);
}

TEST_F(PropertiesTabTest, BedsTextReadAsItsWholeNumber) {
    add({{"name", "A"}, {"beds", "2,9"}});
    add({{"name", "B"}, {"beds", "abc"}});
    EXPECT_TRUE(dialogs::shown().empty());
    EXPECT_EQ(prop(id_of("A"))["beds"].as_int(), 2);
    EXPECT_EQ(prop(id_of("B"))["beds"].as_int(), 0);
    select({id_of("B")});
    tab()->load_selected_property();
    EXPECT_EQ(text("beds"), "") << "0 beds load as an empty field";
}

TEST_F(PropertiesTabTest, DeleteAsksFirstAndLeavesTheBookings) {
    add({{"name", "A"}});
    add({{"name", "B"}});
    std::int64_t a = id_of("A"), b = id_of("B");
    store->run("INSERT INTO bookings (property_id, guest, gross) VALUES (?, 'Ospite', 120)", {a});
    app->refresh();

    tab()->del_prop();
    EXPECT_TRUE(dialogs::shown().empty()) << "nothing selected, nothing asked";

    select({a, b});
    dialogs::queue_answer(false);
    tab()->delete_button->click();
    expect_only_shown("question", "Elimina", "Eliminare immobile e impostazioni associate?");
    EXPECT_NE(id_of("A"), 0);

    select({b, a});
    dialogs::queue_answer(true);
    tab()->del_prop();
    expect_only_shown("question", "Elimina", "Eliminare immobile e impostazioni associate?");
    EXPECT_EQ(id_of("A"), 0) << "the first selected in list order goes";
    EXPECT_FALSE(own_settings(a));
    EXPECT_NE(id_of("B"), 0);
    EXPECT_TRUE(own_settings(b));
    EXPECT_EQ(store->all("SELECT id FROM bookings WHERE property_id = ?", {a}).size(), 1u);
    ASSERT_EQ(tab()->table_model()->rowCount(), 1);
    EXPECT_EQ(tab()->table_model()->id_at(0), b);
}

TEST_F(PropertiesTabTest, LoadWithTwoRowsSelectedWarnsAndClearEmptiesTheForm) {
    add({{"name", "A"}, {"city", "Roma"}});
    add({{"name", "B"}});
    type({{"owner", "typed"}});
    select({id_of("A"), id_of("B")});
    tab()->load_selected_property();
    expect_only_shown("warning", "Modifica immobile", "Seleziona un solo immobile.");
    EXPECT_EQ(text("owner"), "typed");

    tab()->table->clearSelection();
    tab()->load_selected_property();
    EXPECT_TRUE(dialogs::shown().empty());

    select({id_of("A")});
    tab()->load_selected_property();
    EXPECT_EQ(text("name"), "A");
    EXPECT_EQ(text("city"), "Roma");
    EXPECT_EQ(text("owner"), "");
    type({{"notes", "x"}});
    tab()->clear_button->click();
    for (const std::string& k : PropertyFields::keys()) EXPECT_TRUE(text(k).isEmpty()) << k;
}

TEST_F(PropertiesTabTest, AddedApartmentReachesTheSelectors) {
    QComboBox* bcombo = app->tab<BookingsTab>()->bcombo;
    add({{"name", "Zeta"}});
    add({{"name", "Alfa"}});
    EXPECT_EQ(choices(bcombo), (QStringList{"Alfa", "Zeta"}));
    EXPECT_EQ(app->prop_id("Zeta"), id_of("Zeta"));
}

}  // namespace
}  // namespace rr
