#include "ui/tabs/settings_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QPushButton>
#include <QTableWidget>

#include "base/names.h"
#include "model/platform_defaults.h"
#include "tab_fixture.h"
#include "ui/widgets/platform_defaults_table.h"

namespace rr {
namespace {

class SettingsTabTest : public test::TabFixture {
  protected:
    SettingsTabTest() {
        tab = new SettingsTab(ctx, &window);
        window.setCentralWidget(tab);
        ctx.refresh();
        ctx.refreshes = 0;
    }

    void choose(const QString& name) {
        tab->setcombo->setCurrentText(name);
        ASSERT_EQ(tab->setcombo->currentText(), name);
        tab->setcombo->activated(tab->setcombo->currentIndex());
    }
    QString text(const std::string& key) { return tab->field(key)->text(); }
    void type(const std::string& key, const char* value) {
        tab->field(key)->setText(QString::fromUtf8(value));
    }
    void save_expecting_confirmation() {
        const int before = ctx.refreshes;
        tab->save_button->click();
        ASSERT_EQ(dialogs::shown().size(), 1u);
        EXPECT_EQ(dialogs::shown()[0].kind, "information");
        EXPECT_EQ(dialogs::shown()[0].title, "Impostazioni");
        EXPECT_EQ(dialogs::shown()[0].text, "Impostazioni salvate");
        dialogs::clear_shown();
        EXPECT_EQ(ctx.refreshes, before + 1);
    }
    Row global() { return *store.one("SELECT * FROM settings WHERE id = 1"); }
    std::optional<Row> own(std::int64_t pid) {
        return store.one("SELECT * FROM property_settings WHERE property_id = ?", {pid});
    }
    void refresh_with_property(const std::string& name) {
        insert_property(name);
        ctx.refresh();
    }

    QMainWindow window;
    SettingsTab* tab = nullptr;  // owned by the window
};

TEST_F(SettingsTabTest, ShowsTheGlobalRowInItsNumberForms) {
    EXPECT_EQ(tab->setcombo->currentText(), "Tutti gli appartamenti");
    const std::pair<const char*, const char*> shown[] = {
        {"platform", "15.0"}, {"booking", "15.0"},  {"airbnb", "14.0"},
        {"pm", "20.0"},       {"cedolare", "21.0"}, {"cleaning", "0.0"},
        {"tax", "0.0"},       {"tax_age", "0"},     {"tax_max_nights", "0"}};
    for (const auto& [key, value] : shown) EXPECT_EQ(text(key), value) << key;
    EXPECT_FALSE(tab->s_lod_children_exempt->isChecked());
    EXPECT_EQ(tab->s_pm_mode->currentText(), "Percentuale");
    EXPECT_EQ(tab->s_pm_basis->currentText(), "Lordo meno tassa e commissione piattaforma");
    EXPECT_EQ(tab->s_pm_fixed_monthly->text(), "0.0");
    EXPECT_EQ(tab->s_pm_fixed_booking->text(), "0.0");
    EXPECT_EQ(tab->s_pm_mode->count(), 5);
    EXPECT_EQ(tab->s_pm_basis->count(), 4);
    EXPECT_EQ(tab->s_pm_basis->itemText(3), "Lordo meno tassa, commissione piattaforma e cedolare");
}

TEST_F(SettingsTabTest, TypedNumbersAreStoredAsTheyReadAndShownAgain) {
    type("pm", "12,5");
    type("booking", "abc");
    type("tax_age", "-3");
    type("tax_max_nights", "7.9");
    type("tax", "2");
    tab->s_pm_fixed_monthly->setText("150");
    save_expecting_confirmation();
    const Row g = global();
    EXPECT_EQ(g["pm"], Value(12.5));
    EXPECT_EQ(g["booking_platform"], Value(0.0));
    EXPECT_EQ(g["tax_exempt_age"], Value(0));
    EXPECT_EQ(g["tax_max_nights"], Value(7));
    EXPECT_EQ(g["pm_fixed_monthly"], Value(150.0));
    EXPECT_EQ(text("pm"), "12.5");
    EXPECT_EQ(text("booking"), "0.0");
    EXPECT_EQ(text("tax_age"), "0");
    EXPECT_EQ(text("tax_max_nights"), "7");
    EXPECT_EQ(text("tax"), "2.0");
    EXPECT_EQ(tab->s_pm_fixed_monthly->text(), "150.0");
}

TEST_F(SettingsTabTest, ModeLabelIsStoredAsItsCodeAndShownAgain) {
    tab->s_pm_mode->setCurrentText("Percentuale + importo fisso mensile");
    tab->s_pm_basis->setCurrentText("Lordo meno tassa e cedolare secca");
    tab->s_lod_children_exempt->setChecked(true);
    save_expecting_confirmation();
    EXPECT_EQ(global()["pm_mode"], Value("percentage_fixed_monthly"));
    EXPECT_EQ(global()["pm_basis"], Value("minus_cedolare"));
    EXPECT_EQ(global()["lodgify_children_exempt"], Value(1));
    tab->s_pm_mode->setCurrentIndex(0);
    tab->load_settings();
    EXPECT_EQ(tab->s_pm_mode->currentText(), "Percentuale + importo fisso mensile");
    EXPECT_EQ(tab->s_pm_basis->currentText(), "Lordo meno tassa e cedolare secca");
    EXPECT_TRUE(tab->s_lod_children_exempt->isChecked());
}

TEST_F(SettingsTabTest, UnknownStoredCodeIsSaidSoAndIsNotOffered) {
    store.run("UPDATE settings SET pm_mode = 'weekly'");
    tab->load_settings();
    EXPECT_EQ(tab->s_pm_mode->currentText(), "valore non riconosciuto (weekly)");
    auto* view = qobject_cast<QListView*>(tab->s_pm_mode->view());
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->isRowHidden(5));
    store.run("UPDATE settings SET pm_mode = 'fixed_booking'");
    tab->load_settings();
    EXPECT_EQ(tab->s_pm_mode->currentText(), "Importo fisso per prenotazione");
    EXPECT_EQ(tab->s_pm_mode->count(), 5) << "the odd entry is gone again";
}

TEST_F(SettingsTabTest, ApartmentWithoutItsOwnRowShowsGlobalAndSavingCreatesIt) {
    store.run("UPDATE settings SET airbnb_platform = 16, pm_mode = 'fixed_monthly'");
    refresh_with_property("Casa A");
    const std::int64_t a = *ctx.prop_map().find("Casa A");
    choose("Casa A");
    EXPECT_EQ(text("airbnb"), "16.0");
    EXPECT_EQ(tab->s_pm_mode->currentText(), "Importo fisso mensile");
    ASSERT_FALSE(own(a));

    type("cleaning", "35");
    save_expecting_confirmation();
    auto row = own(a);
    ASSERT_TRUE(row);
    EXPECT_EQ((*row)["airbnb_platform"], Value(16.0));
    EXPECT_EQ((*row)["cleaning"], Value(35.0));
    EXPECT_EQ((*row)["pm_mode"], Value("fixed_monthly"));
    EXPECT_EQ(global()["cleaning"], Value(0.0)) << "the defaults stay";
    EXPECT_EQ(tab->setcombo->currentText(), "Casa A");
    EXPECT_EQ(text("cleaning"), "35.0");

    choose(QString::fromUtf8(ALL));
    EXPECT_EQ(text("cleaning"), "0.0");
}

TEST_F(SettingsTabTest, SavingAllLeavesApartmentRowsAlone) {
    refresh_with_property("Casa A");
    const std::int64_t a = *ctx.prop_map().find("Casa A");
    store.run("INSERT INTO property_settings (property_id, airbnb_platform) VALUES (?, 10)", {a});
    type("airbnb", "16");
    save_expecting_confirmation();
    EXPECT_EQ(global()["airbnb_platform"], Value(16.0));
    EXPECT_EQ((*own(a))["airbnb_platform"], Value(10.0));
}

TEST_F(SettingsTabTest, RenamedApartmentIsNotSavedAsTheDefaults) {
    refresh_with_property("Casa A");
    choose("Casa A");
    store.run("UPDATE properties SET name = 'Casa Z'");
    ctx.reload();
    const int refreshes = ctx.refreshes;
    type("pm", "99");
    tab->save_settings();
    ASSERT_EQ(dialogs::shown().size(), 1u);
    EXPECT_EQ(dialogs::shown()[0].kind, "warning");
    EXPECT_EQ(dialogs::shown()[0].title, "Impostazioni");
    EXPECT_EQ(dialogs::shown()[0].text, "L'appartamento selezionato non esiste più.");
    EXPECT_EQ(global()["pm"], Value(20.0));
    EXPECT_EQ(ctx.refreshes, refreshes);
}

TEST_F(SettingsTabTest, StoreFailureShowsTheErrorAndNoConfirmation) {
    store.run(
        "CREATE TRIGGER frozen BEFORE UPDATE ON settings "
        "BEGIN SELECT RAISE(ABORT, 'database bloccato'); END");
    type("pm", "30");
    tab->save_settings();
    ASSERT_EQ(dialogs::shown().size(), 1u);
    EXPECT_EQ(dialogs::shown()[0].kind, "error");
    EXPECT_EQ(dialogs::shown()[0].title, "Impostazioni");
    EXPECT_TRUE(dialogs::shown()[0].text.contains("database bloccato"));
    EXPECT_EQ(global()["pm"], Value(20.0));
    EXPECT_EQ(text("pm"), "30") << "the form keeps what was typed";
    EXPECT_EQ(ctx.refreshes, 0);
}

TEST_F(SettingsTabTest, WidgetsCarryTheirNames) {
    for (const char* name :
         {"setcombo", "platform", "booking", "airbnb", "pm", "cedolare", "cleaning", "tax",
          "tax_age", "tax_max_nights", "s_lod_children_exempt", "s_pm_mode", "s_pm_basis",
          "s_pm_fixed_monthly", "s_pm_fixed_booking", "save_settings"})
        EXPECT_TRUE(tab->findChild<QWidget*>(name)) << name;
}

TEST_F(SettingsTabTest, PlatformDefaultsAreShownAddedAndSaved) {
    QTableWidget* t = tab->platform_defaults_table->table;
    ASSERT_EQ(t->rowCount(), 2);
    EXPECT_EQ(t->horizontalHeaderItem(1)->text(), "Il portale incassa e applica la ritenuta");
    EXPECT_EQ(t->item(0, 0)->text(), "Airbnb");
    EXPECT_EQ(t->item(0, 1)->checkState(), Qt::Checked);
    EXPECT_EQ(t->item(1, 0)->text(), "Booking");
    EXPECT_EQ(t->item(1, 1)->checkState(), Qt::Unchecked);

    // A listed name in another case, or no name, is refused.
    for (const char* name : {"airbnb", "   "}) {
        tab->platform_defaults_table->new_platform->setText(QString::fromUtf8(name));
        tab->platform_defaults_table->add_button->click();
        ASSERT_EQ(dialogs::shown().size(), 1u) << name;
        EXPECT_EQ(dialogs::shown()[0].kind, "warning");
        dialogs::clear_shown();
    }
    EXPECT_EQ(t->rowCount(), 2);
    tab->platform_defaults_table->new_platform->setText(" Vrbo ");
    tab->platform_defaults_table->add_button->click();
    ASSERT_EQ(t->rowCount(), 3);
    EXPECT_EQ(t->item(2, 0)->text(), "Vrbo");
    t->item(2, 1)->setCheckState(Qt::Checked);
    t->item(0, 1)->setCheckState(Qt::Unchecked);
    const int before = ctx.refreshes;
    tab->platform_defaults_table->save_button->click();
    ASSERT_EQ(dialogs::shown().size(), 1u);
    EXPECT_EQ(dialogs::shown()[0].kind, "information");
    dialogs::clear_shown();
    EXPECT_EQ(ctx.refreshes, before + 1);
    std::vector<std::pair<std::string, bool>> stored;
    for (const PlatformDefault& d : platform_defaults(store))
        stored.emplace_back(d.platform, d.portal_withholds);
    EXPECT_EQ(stored, (std::vector<std::pair<std::string, bool>>{
                          {"Airbnb", false}, {"Booking", false}, {"Vrbo", true}}));
}

}  // namespace
}  // namespace rr

namespace rr {
namespace {

// Off for every platform until the user sets it; saved with the table, each
// flag as ticked.
TEST_F(SettingsTabTest, CityTaxCollectorPerPlatformIsStoredAsTicked) {
    QTableWidget* t = tab->platform_defaults_table->table;
    ASSERT_EQ(t->columnCount(), 3);
    EXPECT_EQ(t->horizontalHeaderItem(2)->text(), "Il portale riscuote l'imposta di soggiorno");
    ASSERT_EQ(t->rowCount(), 2);
    for (int r = 0; r < 2; ++r) EXPECT_EQ(t->item(r, 2)->checkState(), Qt::Unchecked);
    t->item(0, 2)->setCheckState(Qt::Checked);
    tab->platform_defaults_table->save_button->click();
    auto rows = platform_defaults(store);
    EXPECT_TRUE(rows[0].portal_collects_city_tax);
    EXPECT_TRUE(rows[0].portal_withholds);  // untouched
    EXPECT_FALSE(rows[1].portal_collects_city_tax);
    ctx.refresh();
    EXPECT_EQ(tab->platform_defaults_table->table->item(0, 2)->checkState(), Qt::Checked);
}

}  // namespace
}  // namespace rr
