// The "Impostazioni" tab: the property bar, the fee and tax settings form of
// the global row or of one apartment, and "Salva impostazioni".
#pragma once

#include <QWidget>
#include <map>
#include <string>

#include "model/settings_form.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace rr {

class TabContext;

class SettingsTab : public QWidget {
    Q_OBJECT

  public:
    SettingsTab(TabContext& ctx, QWidget* parent);

    // The nine entry fields by key (settings_entry_keys()).
    QLineEdit* field(const std::string& key) const { return svars.at(key); }
    SettingsFormTexts form() const;
    void set_form(const SettingsFormTexts& f);

    // The property choice; the window's refresh sets its choices to ALL and
    // the apartment names, keeping the current one. Starts on ALL.
    QComboBox* setcombo = nullptr;
    std::map<std::string, QLineEdit*> svars;
    QCheckBox* s_lod_children_exempt = nullptr;
    QComboBox* s_pm_mode = nullptr;
    QComboBox* s_pm_basis = nullptr;
    QLineEdit* s_pm_fixed_monthly = nullptr;
    QLineEdit* s_pm_fixed_booking = nullptr;
    QPushButton* save_button = nullptr;

  public slots:
    // Fills the form from the effective settings of the chosen property.
    void load_settings();
    void save_settings();

  private:
    void show(const Notice& n);

    TabContext& ctx_;
};

}  // namespace rr
