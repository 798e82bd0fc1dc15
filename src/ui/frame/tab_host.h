// The tab context of the main window: holds the one snapshot of the data
// that every tab draws from, decides when it must be loaded again, and
// refills the apartment selectors.
//
// A snapshot is reused while the data cannot have changed since it was
// loaded: no commit of another connection (PRAGMA data_version), no write
// of this one (its change counter), the same calendar day, and the same
// database file at the store's path. A file replaced meanwhile (restored
// from a copy) is opened again before the next load, and the status bar
// says so. The old
// snapshot is released by every holder before the next one is loaded, so
// two are never held at once.
#pragma once

#include <QPointer>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/dates.h"
#include "ui/frame/background_task.h"
#include "ui/frame/tab.h"
#include "ui/frame/tab_context.h"

class QComboBox;
class QLabel;
class QObject;

namespace rr {

// Replaces a selector's choices and keeps its current text, even when that
// text is no longer among them (it stays shown but cannot be chosen again).
// An empty current text stays empty. Emits no change signals.
void set_choices(QComboBox* cb, const std::vector<std::string>& choices);

// What every tab shows until the first snapshot has landed.
inline constexpr const char* LOADING_TEXT = "Caricamento…";

inline constexpr const char* FILE_REOPENED_TEXT =
    "Il file del database è stato sostituito: riaperto.";

// Makes every notebook page that holds w the current one, and its window
// the active one.
void bring_forward(QWidget* w);

class TabHost : public TabContext {
  public:
    explicit TabHost(Store& s);
    ~TabHost() override;
    TabHost(const TabHost&) = delete;
    TabHost& operator=(const TabHost&) = delete;

    Store& store() override { return store_; }
    const PropMap& prop_map() const override { return prop_map_; }
    std::shared_ptr<const Snapshot> current() override;
    void refresh() override;
    void add_tab(Tab& tab) override;
    void add_selector(QComboBox* cb, Choices choices) override;

    // Loads the first snapshot on a worker thread, over a connection of its
    // own to the store's file, so the window can be shown at once. Until it
    // lands every tab is replaced by LOADING_TEXT; then landed gets null
    // (the tabs still hidden, so choices put back only mark them stale) and
    // the tab on screen draws from the snapshot as after refresh(). On a
    // failure landed gets what the load threw and the tabs stay on
    // LOADING_TEXT. owner: the QObject whose end drops the result.
    void load_in_background(QObject* owner, std::function<void(std::exception_ptr)> landed);
    // Starts that load at once, before the tabs are built, so that it runs
    // while they are; load_in_background then takes it over. Its result is
    // kept, never shown, until then: a tab's constructor that runs the event
    // loop cannot see it land on a window half built.
    void begin_first_load(QObject* owner);
    // A first load under way.
    bool loading() const { return loading_; }

    // What a tab makes for its first draw, run on the loading worker right
    // after the first snapshot: a pure function of the snapshot and of the
    // choices it captured. What it makes is never changed afterwards.
    using FirstDraw = std::function<std::shared_ptr<const void>(const Snapshot&)>;
    // make is called on the interface thread when the first load is taken
    // over (the tabs built), so the work carries the choices as they are then.
    void prepare_first_draw(const Tab& tab, std::function<FirstDraw()> make);
    // What that work made for snap, handed over once; null when it was not
    // made (the worker was done first, or it failed) or not for snap.
    std::shared_ptr<const void> take_first_draw(const Tab& tab, const Snapshot& snap);

    // The window became active again: when the data changed meanwhile, the
    // tabs on screen draw again (the others are marked stale).
    void window_activated();

    // Every tab built on this context, in the order they were built.
    std::vector<Tab*> all_tabs() const;
    // The first tab of type T, or null.
    template <class T>
    T* tab() const {
        for (Tab* t : all_tabs())
            if (auto* found = dynamic_cast<T*>(t)) return found;
        return nullptr;
    }

    // A line for the window's status bar (none without a window).
    virtual void show_status(const QString& text);

    // Snapshots loaded so far.
    std::int64_t snapshot_loads() const { return loads_; }
    // Loads that found the previous snapshot still held by someone (should
    // stay 0: every holder lets go first).
    std::int64_t overlapping_loads() const { return overlaps_; }

  private:
    struct Seen {
        std::int64_t data_version = 0;
        std::int64_t total_changes = 0;
    };
    struct Selector {
        QPointer<QComboBox> cb;
        Choices choices;
    };

    bool unchanged();
    // Releases the snapshot everywhere, then loads the next one.
    void reload();
    void drop();
    void fill_selectors();
    void adopt(std::shared_ptr<const Snapshot> fresh, const Seen& seen);
    struct EarlyLoad;
    using Drawn = std::vector<std::pair<const Tab*, std::shared_ptr<const void>>>;
    struct Loaded {
        std::shared_ptr<const Snapshot> snap;
        Drawn drawn;
    };
    // The first draws' work, given to the worker once the tabs exist.
    struct FirstDraws {
        std::mutex m;
        bool given = false;
        std::vector<std::pair<const Tab*, FirstDraw>> work;
    };
    void give_first_draws();
    void start_load(QObject* owner, std::function<void(Finished<Loaded>&)> done);
    // While the load runs the window is idle: the styles of the hidden tabs
    // and the lists of the selectors are made then, one step at a time.
    void prepare_step(QObject* owner, std::size_t next);
    // Shows the tabs that the loading notes hid: the ones on screen now, the
    // others when their page is shown.
    void show_held_tabs();

    Store& store_;
    std::shared_ptr<const Snapshot> snap_;
    Seen seen_;
    PropMap prop_map_;
    std::vector<QPointer<Tab>> tabs_;
    std::vector<Selector> selectors_;
    std::int64_t reopens_seen_ = 0;
    std::int64_t loads_ = 0;
    std::int64_t overlaps_ = 0;
    bool busy_ = false;
    bool loading_ = false;
    std::vector<QPointer<QLabel>> loading_labels_;
    std::vector<QPointer<Tab>> held_tabs_;
    // Expires with the host: steps queued on the event loop check it.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::shared_ptr<EarlyLoad> early_;
    std::vector<std::pair<const Tab*, std::function<FirstDraw()>>> first_draw_makers_;
    std::shared_ptr<FirstDraws> first_draws_ = std::make_shared<FirstDraws>();
    // What the worker made, for snap_ only.
    Drawn drawn_;
};

}  // namespace rr
