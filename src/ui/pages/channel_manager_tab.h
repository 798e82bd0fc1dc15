// The "Altri Channel Manager" page of "Channel Manager": the configuration
// of the five other providers with the operations' buttons, the association
// of their properties with the apartments, and the provider's log.
#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>
#include <string>
#include <vector>

#include "channels/bookings.h"
#include "channels/properties.h"
#include "ui/frame/background_task.h"
#include "ui/frame/tab.h"
#include "ui/pages/channel_mapping_model.h"
#include "ui/pages/ical_feeds_panel.h"
#include "ui/pages/lodgify_table_model.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTableView;

namespace rr {

// The small window of the iCalendar import: which apartment the file's
// events belong to.
class IcalImportWindow : public QDialog {
    Q_OBJECT

  public:
    IcalImportWindow(QWidget* parent, const std::vector<std::string>& apartments);
    QComboBox* apartment = nullptr;
    QPushButton* import_button = nullptr;
};

class ChannelManagerTab : public Tab {
    Q_OBJECT

  public:
    // Fills the fields from the stored "Smoobu" row and the lists.
    ChannelManagerTab(TabContext& ctx, QWidget* parent, CredentialVault vault = CredentialVault());

    // The fields as typed, the provider included, and filling them.
    ChannelFields fields() const;
    void set_fields(const ChannelFields& f);
    std::string provider() const;
    const SourceRemoteValues& remote_values() const { return ch_remote_values; }
    ChannelMappingModel* mapping_model() { return mapping_model_; }
    SourceLogModel* log_model() { return log_model_; }

    QComboBox* ch_provider_cb = nullptr;
    QLineEdit* ch_key = nullptr;
    QLineEdit* ch_secret = nullptr;
    QLineEdit* ch_account = nullptr;
    QLineEdit* ch_base = nullptr;
    QCheckBox* ch_auto = nullptr;
    QPushButton* save_config_button = nullptr;
    QPushButton* test_button = nullptr;
    QPushButton* import_button = nullptr;
    QPushButton* sync_button = nullptr;
    QPushButton* csv_button = nullptr;
    QPushButton* ical_button = nullptr;

    QComboBox* ch_local_cb = nullptr;
    QComboBox* ch_remote_cb = nullptr;
    QPushButton* save_mapping_button = nullptr;
    QPushButton* remove_mapping_button = nullptr;

    QTableView* ch_map_tree = nullptr;
    // The stays whose listing has no apartment; hidden when there are none.
    QLabel* ch_unassociated = nullptr;
    int map_min_height_ = 0;  // the table's least height when the line is hidden
    // The provider's log, newest first, one entry a line.
    QTableView* ch_log = nullptr;
    // "Calendari iCal".
    IcalFeedsPanel* ical_feeds = nullptr;

  public slots:
    // The stored row of the chosen provider into the fields (edits of the
    // previous provider are dropped), then the lists.
    void channel_load_config();
    void channel_save_config();
    void channel_test();
    void channel_fetch_properties();
    void channel_sync();
    void channel_import_csv();
    void channel_import_ical();
    void channel_save_mapping();
    void channel_remove_mapping();
    // Both drop-downs, the association table and the log view, from the
    // store, for the current provider.
    void channel_refresh_ui();

  public:
    // The start-up run: every provider whose stored row wants it is
    // synchronised quietly, one after the other, then every calendar feed;
    // progress in bar, outcome in the log only.
    void channel_auto_sync(QStatusBar* bar);

    // The network operation under way, or null; one at a time.
    BackgroundTask* task() const { return task_; }
    bool busy() const { return task_ != nullptr; }
    // The iCalendar window while it is open.
    IcalImportWindow* ical_window() const { return ical_window_; }

  protected:
    // The lists are rebuilt by channel_refresh_ui only, not by every
    // refresh of the window.
    void draw(const std::shared_ptr<const Snapshot>& snap) override;

  private:
    void build_config();
    void build_mapping();
    void build_tables();
    void fill();
    // The fields saved quietly before an operation; false (after the box)
    // when that fails.
    bool save_quietly(const ChannelFields& f);

    BackgroundTask* start_task(const std::string& provider, const QString& text, bool quiet,
                               QStatusBar* bar, std::function<void()> after = {});
    void set_busy(bool on);

    // The synchronisation of one provider from c: the properties first when
    // none is stored, then the bookings. after runs at the end, whatever
    // happened.
    void start_sync(const ChannelConnection& c, bool quiet, QStatusBar* bar,
                    std::function<void()> after);
    void sync_bookings(BackgroundTask* t, const ChannelConnection& c, bool quiet, QStatusBar* bar,
                       std::vector<Notice> notices, std::function<void()> after);
    void sync_finished(const SourceOutcome& out);
    void auto_sync_next(std::vector<std::string> providers, std::size_t next, QStatusBar* bar);

    CredentialVault vault_;
    SourceRemoteValues ch_remote_values;
    ChannelMappingModel* mapping_model_ = nullptr;
    SourceLogModel* log_model_ = nullptr;
    QPointer<BackgroundTask> task_;
    QPointer<IcalImportWindow> ical_window_;
    bool loading_ = false;
};

}  // namespace rr
