// The "Impostazioni" tab: the property bar, the fee and tax settings form of
// the global row or of one apartment, and "Salva impostazioni".
#pragma once

#include <map>
#include <memory>
#include <string>

#include "model/settings_form.h"
#include "model/settlement_rec.h"
#include "ui/frame/tab.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace rr {
class PlatformDefaultsTable;
}

namespace rr {

class AlloggiatiTablesBox;

class SettingsTab : public Tab {
    Q_OBJECT

  public:
    SettingsTab(TabContext& ctx, QWidget* parent);

    // The nine entry fields by key (settings_entry_keys()).
    QLineEdit* field(const std::string& key) const { return svars.at(key); }
    SettingsFormTexts form() const;
    void set_form(const SettingsFormTexts& f);

    // The property choice: ALL and the apartment names, filled at every
    // refresh with the current one kept. Starts on ALL.
    QComboBox* setcombo = nullptr;
    std::map<std::string, QLineEdit*> svars;
    QCheckBox* s_lod_children_exempt = nullptr;
    QComboBox* s_pm_mode = nullptr;
    QComboBox* s_pm_basis = nullptr;
    QLineEdit* s_pm_fixed_monthly = nullptr;
    QLineEdit* s_pm_fixed_booking = nullptr;
    QPushButton* save_button = nullptr;
    // "Dati gestore", by key ("manager_name", "manager_address",
    // "manager_tax_id", "manager_email", "manager_phone").
    std::map<std::string, QLineEdit*> manager_fields;
    QPushButton* manager_save_button = nullptr;
    ManagerProfile manager_form() const;
    // "Piattaforme": the per-platform defaults of new bookings.
    PlatformDefaultsTable* platform_defaults_table = nullptr;
    AlloggiatiTablesBox* alloggiati_tables = nullptr;

  public slots:
    // Fills the form from the effective settings of the chosen property;
    // every refresh does it too, so unsaved changes give way to the stored
    // values.
    void load_settings();
    void save_settings();
    void save_manager();
    void save_platforms();

  protected:
    void draw(const std::shared_ptr<const Snapshot>& snap) override;

  private:
    void manager_box(QVBoxLayout* outer);
    void platforms_box(QVBoxLayout* outer);
};

}  // namespace rr
