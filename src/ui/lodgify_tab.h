// The "Lodgify" page of "Channel Manager": the configuration band with its
// six buttons, the mapping of apartments to Lodgify properties, the mapping
// table and the synchronisation log.
#pragma once

#include <string>
#include <vector>

#include "lodgify/properties.h"
#include "ui/lodgify_table_model.h"
#include "ui/tab.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace rr {

class LodgifyTab : public Tab {
    Q_OBJECT

  public:
    // Fills the fields from the stored configuration; a stored key that
    // cannot be opened is reported once, as soon as the window runs.
    LodgifyTab(TabContext& ctx, QWidget* parent, CredentialVault vault = CredentialVault());

    // The five configuration fields as typed, and filling them.
    LodgifyFields fields() const;
    void set_fields(const LodgifyFields& f);
    const CredentialVault& vault() const { return vault_; }
    // Label to Lodgify id of the Lodgify drop-down, as last refreshed.
    const RemoteValues& remote_values() const { return lod_remote_values; }

    // The tables, drawn from the current data.
    LodgifyMappingModel* mapping_model();
    LodgifyLogModel* log_model();

    QLineEdit* lod_key = nullptr;
    QLineEdit* lod_base = nullptr;
    QLineEdit* lod_past = nullptr;
    QLineEdit* lod_future = nullptr;
    QCheckBox* lod_auto = nullptr;
    QPushButton* save_config_button = nullptr;
    QPushButton* test_button = nullptr;
    QPushButton* import_button = nullptr;
    QPushButton* sync_button = nullptr;
    QPushButton* diagnostics_button = nullptr;
    QPushButton* ignored_button = nullptr;

    QComboBox* lod_local = nullptr;
    QComboBox* lod_remote = nullptr;
    QPushButton* save_mapping_button = nullptr;
    QPushButton* remove_mapping_button = nullptr;

    QTableView* mapping_table = nullptr;
    QTableView* log_table = nullptr;

  public slots:
    void lodgify_save_config();
    void lodgify_test();
    void lodgify_fetch_properties();
    void lodgify_save_mapping();
    void lodgify_remove_mapping();
    // Both drop-downs, the mapping table and the log view, from the store.
    void lodgify_refresh_ui();
    // The log view alone: the newest entries first.
    void lodgify_refresh_logs();

    // Operations that the buttons start and that come with the booking
    // synchronisation: nothing happens yet.
    void lodgify_sync();
    void lodgify_export_diagnostics();
    void lodgify_manage_ignored();

  protected:
    void draw(const std::shared_ptr<const Snapshot>& snap) override;

  private:
    void build_config();
    void build_mapping();
    void build_tables();
    void fill(const std::vector<std::string>& local_names);
    void fill_logs();
    void show(const LodgifyNotice& n);

    CredentialVault vault_;
    RemoteValues lod_remote_values;
    LodgifyMappingModel* mapping_model_ = nullptr;
    LodgifyLogModel* log_model_ = nullptr;
};

}  // namespace rr
