// The application object: builds the main window's header and notebook,
// one tab per frame, and runs the refresh cycle through its tab context.
#pragma once

#include <QLayout>
#include <QObject>
#include <QRect>
#include <QString>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ui/frame/tab_host.h"

class QAction;
class QEvent;
class QMainWindow;
class QTabWidget;
class QWidget;

namespace rr {

class Store;

// The window's usual and least sizes.
inline constexpr int WINDOW_WIDTH = 1380, WINDOW_HEIGHT = 860;
inline constexpr int WINDOW_LEAST_WIDTH = 1150, WINDOW_LEAST_HEIGHT = 720;
// The opening geometry within the screen's available area: the usual size
// at most as large as that area, at least the least size, centred in it.
QRect opening_geometry(const QRect& available);

class App : public QObject, public TabHost {
    Q_OBJECT

  public:
    // When the first snapshot is loaded: in the constructor (now), or by
    // load_first() off the window's thread (later).
    enum class FirstLoad { now, later };
    // Builds the header, the notebooks and every tab, then the first
    // refresh (FirstLoad::now). A failure of that refresh is passed on: the
    // start fails.
    App(Store& store, QMainWindow* window, FirstLoad first = FirstLoad::now);
    ~App() override;

    void header();
    void tabs();

    // Tab builders, in notebook order. Each is one line: add<SomeTab>(frame).
    void dashboard();
    void properties();
    void bookings();
    void calendar();
    void expenses();
    void pm_tab();
    void report_tab();
    void settings();
    void contracts_tab();
    void settlements_tab();
    void city_tax_tab();
    void lodgify_tab();
    void channel_manager_tab();

    // The exports that the tabs ask for (app_exports.cpp).
    void export_pdf_report(const ExportRequest& r) override;
    void export_report(const std::string& kind, const TextTable& rows) override;
    void export_city_tax_report(const PeriodFilter& f) override;
    OwnerChoices owner_choices() override;
    // Navigation between the tabs: the list with the booking or expense
    // chosen and loaded in its form, or a new booking started.
    bool show_booking(std::int64_t id) override;
    bool show_expense(std::int64_t id) override;
    void open_new_booking(const std::string& property, const Date& checkin) override;

    // The first load off the window's thread (FirstLoad::later): until it
    // lands the tabs say LOADING_TEXT and the window takes no input (its
    // pages, menus and keyboard commands are off; "Esci" stays); then the
    // tabs fill in, the input comes back and the quiet runs are scheduled.
    // landed gets null, or what the load threw.
    void load_first(std::function<void(std::exception_ptr)> landed);

    void lodgify_auto_sync();
    // How long after the window is built the quiet runs start (1.5 s, so the
    // window shows first); tests set it shorter and wait for the run itself.
    // Gives the delay it replaces.
    static int set_start_up_delay(int ms);

    // The window's keyboard commands: Ctrl+F the shown tab's search, Ctrl+N
    // a new entry in its form, Delete the delete question of its selection,
    // F5 "Aggiorna", Ctrl+1 to Ctrl+9 the first nine tabs, Ctrl+PgUp and
    // Ctrl+PgDown every page in turn (the channel managers' two included).
    void shortcuts();
    // The notebook pages in order, the channel managers' two in place of
    // their own notebook.
    std::vector<QWidget*> pages() const;
    QWidget* shown_page() const;
    void show_page(QWidget* page);
    // The tab of the page on screen; null when there is none.
    Tab* shown_tab() const;
    void step_page(int delta);
    QAction* refresh_action = nullptr;

    // The "File" menu: "Crea copia…", "Ripristina copia…", "Cestino".
    void file_menu();
    void make_copy();
    void restore_copy();
    void open_bin();
    // Closes this window's store, puts the chosen copy in place and builds
    // the window again (the program's start sets it; without it the menu
    // entry only checks and asks).
    std::function<void(const std::filesystem::path&)> restorer;
    QAction* copy_action = nullptr;
    QAction* restore_action = nullptr;
    QAction* bin_action = nullptr;
    QAction* quit_action = nullptr;  // "Esci", Ctrl+Q
    void show_status(const QString& text) override;
    void lodgify_log(const std::string& level, const std::string& message) override;

    Store& s;
    QMainWindow* root;

    QTabWidget* nb = nullptr;
    QWidget* tdash = nullptr;
    QWidget* tprop = nullptr;
    QWidget* tbook = nullptr;
    QWidget* tcal = nullptr;
    QWidget* texp = nullptr;
    QWidget* tpm = nullptr;
    QWidget* trep = nullptr;
    QWidget* tset = nullptr;
    QWidget* tcontract = nullptr;
    QWidget* tsettle = nullptr;
    QWidget* tcitytax = nullptr;
    QWidget* tchannels = nullptr;
    QTabWidget* channels_nb = nullptr;
    QWidget* tlod = nullptr;
    QWidget* tchannels_other = nullptr;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void hold_input(bool held);
    std::vector<QAction*> held_actions_;

    // Builds a tab of type T in frame; the tab registers itself with this
    // context, which draws it from then on.
    template <class T>
    T* add(QWidget* frame) {
        auto* tab = new T(*this, frame);
        frame->layout()->addWidget(tab);
        return tab;
    }
};

}  // namespace rr
