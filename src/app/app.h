// The application object: owns the main window's content, the name-to-id map
// of the apartments, and the refresh cycle that redraws every tab.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/settings.h"
#include "model/snapshot.h"
#include "ui/tab_context.h"

class QComboBox;
class QMainWindow;
class QTabWidget;
class QTableView;
class QWidget;

namespace rr {

class Store;
class PropertiesTab;
class BookingsTab;

// Replaces a selector's choices and keeps its current text, even when that
// text is no longer among them (it stays shown but cannot be chosen again).
// An empty current text stays empty. Emits no change signals.
void set_choices(QComboBox* cb, const std::vector<std::string>& choices);

class App : public QObject, public TabContext {
    Q_OBJECT

  public:
    // Builds the header, the notebooks and every tab, then refreshes them all.
    App(Store& store, QMainWindow* window);
    ~App() override;

    void header();
    void tabs();
    // Reloads the apartment names into every selector and redraws every tab.
    void refresh() override;

    // TabContext
    Store& store() override { return s; }
    const PropMap& prop_map() const override { return prop_map_; }
    // During refresh() the one snapshot loaded for it, otherwise a freshly
    // loaded one.
    std::shared_ptr<const Snapshot> current() override;

    // Tab builders, in notebook order.
    void dashboard();
    void properties();
    void bookings();
    void expenses();
    void pm_tab();
    void report_tab();
    void settings();
    void contracts_tab();
    void lodgify_tab();
    void channel_manager_tab();

    // Tab redraws, in the order refresh() calls them.
    void refresh_bookings();
    void refresh_expenses();
    void refresh_dash();
    void refresh_pm();
    void refresh_report();
    void load_settings();
    void refresh_contracts();
    void lodgify_refresh_ui();

    // PDF export of one report kind ("bookings" from the bookings tab).
    void export_pdf_report(const std::string& kind) override;
    void export_report(const std::string& kind) override;

    void lodgify_auto_sync();
    void lodgify_log(const std::string& level, const std::string& message) override;

    Store& s;
    QMainWindow* root;
    PropMap prop_map_;

    QTabWidget* nb = nullptr;
    QWidget* tdash = nullptr;
    QWidget* tprop = nullptr;
    QWidget* tbook = nullptr;
    QWidget* texp = nullptr;
    QWidget* tpm = nullptr;
    QWidget* trep = nullptr;
    QWidget* tset = nullptr;
    QWidget* tcontract = nullptr;
    QWidget* tchannels = nullptr;
    QTabWidget* channels_nb = nullptr;
    QWidget* tlod = nullptr;
    QWidget* tchannels_other = nullptr;

    // Selectors that refresh() fills; null until their tab builds them.
    QComboBox* dcombo = nullptr;
    QComboBox* eviewcombo = nullptr;
    QComboBox* ecombo = nullptr;
    QComboBox* pmcombo = nullptr;
    QComboBox* rcombo = nullptr;
    QComboBox* setcombo = nullptr;
    QComboBox* bfilter_prop_cb = nullptr;
    QComboBox* bcombo = nullptr;
    QComboBox* contract_combo = nullptr;

    // The properties table and the tab that holds it.
    QTableView* pt = nullptr;
    PropertiesTab* prop_tab = nullptr;
    BookingsTab* book_tab = nullptr;

  private:
    std::shared_ptr<const Snapshot> snap_;
    bool refreshing_ = false;
};

}  // namespace rr
