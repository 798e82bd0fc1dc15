// The "Lodgify" page of "Channel Manager": the configuration band with its
// six buttons, the mapping of apartments to Lodgify properties, the mapping
// table and the synchronisation log.
#pragma once

#include <QPointer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lodgify/properties.h"
#include "lodgify/sync.h"
#include "ui/frame/background_task.h"
#include "ui/frame/tab.h"
#include "ui/pages/ignored_bookings_window.h"
#include "ui/pages/lodgify_table_model.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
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
    const SourceRemoteValues& remote_values() const { return lod_remote_values; }

    // The tables, drawn from the current data.
    LodgifyMappingModel* mapping_model();
    SourceLogModel* log_model();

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
    // "Prenotazioni da associare: N · …": the stays whose listing has no apartment.
    QLabel* lod_unassociated = nullptr;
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

    // The booking synchronisation, with its progress in a modal dialog.
    void lodgify_sync();
    void lodgify_export_diagnostics();
    // Opens a further window "Prenotazioni eliminate localmente".
    void lodgify_manage_ignored();

  public:
    // The start-up run: when the stored row wants it, a quiet
    // synchronisation whose progress shows in bar; its outcome goes to the
    // log only.
    void lodgify_auto_sync(QStatusBar* bar);

    // The network operation under way (its requests run on a worker
    // thread), or null. One at a time: its buttons are disabled meanwhile.
    BackgroundTask* task() const { return task_; }
    bool busy() const { return task_ != nullptr; }
    // The window that "Eliminate localmente" opened last, while it is open.
    IgnoredBookingsWindow* ignored_window() const { return ignored_window_; }

    // Opens a folder in the desktop's file browser; tests replace it. The
    // default does nothing on a display-less platform (headless runs).
    using FolderOpener = std::function<void(const QString& folder)>;
    static void set_folder_opener(FolderOpener f);

  protected:
    void draw(const std::shared_ptr<const Snapshot>& snap) override;

  private:
    // Saves the fields quietly and gives the connection to use; a failure
    // is logged and shown, and gives nothing.
    std::optional<LodgifyConnection> prepare(const LodgifyFields& f);
    void build_config();
    void build_mapping();
    void build_tables();
    void fill(const std::vector<std::string>& local_names);
    void fill_logs();

    // A task with its progress in a dialog titled title (or in bar when
    // quiet); its end enables the buttons again, "Annulla" logs the
    // cancellation.
    BackgroundTask* start_task(const QString& title, const QString& text, bool quiet = false,
                               QStatusBar* bar = nullptr);
    void set_busy(bool on);
    // One step of a synchronisation on the interface thread; a failure that
    // escapes is reported as a quiet run or a button would.
    void sync_step(bool quiet, const LodgifyFields& f, const std::function<void()>& step);
    void sync_after_properties(BackgroundTask* t, const LodgifyFields& f, const SyncStart& st,
                               bool quiet, QStatusBar* bar);
    void start_sync(bool quiet, QStatusBar* bar);
    void sync_finished(const SourceOutcome& out);

    CredentialVault vault_;
    SourceRemoteValues lod_remote_values;
    LodgifyMappingModel* mapping_model_ = nullptr;
    SourceLogModel* log_model_ = nullptr;
    QPointer<BackgroundTask> task_;
    QPointer<IgnoredBookingsWindow> ignored_window_;
};

}  // namespace rr
