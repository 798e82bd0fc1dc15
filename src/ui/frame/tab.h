// The base of every tab of the notebook. A tab draws itself from one
// snapshot of the data; a tab that is not on screen when the data change only
// marks itself stale and draws when it is shown, or as soon as someone reads
// what it shows.
//
// Writing a tab: derive from Tab, build the widgets in the constructor,
// register the apartment selectors with ctx().add_selector, implement draw()
// (and release() when the tab keeps pointers into the snapshot), and run
// every operation that reads or writes the store through run(). Readers of
// what the tab shows call ensure_drawn() first.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "model/snapshot.h"

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QShowEvent;

namespace rr {

class TabContext;

class Tab : public QWidget {
    Q_OBJECT

  public:
    // Registers the tab with the context. title: the tab's title in the
    // notebook, also the title of its error boxes.
    Tab(TabContext& ctx, const QString& title, QWidget* parent);

    const QString& title() const { return title_; }
    // Drawn from data that may no longer be the stored ones (or never drawn).
    bool stale() const { return stale_; }
    // How many times the tab has drawn itself.
    int draws() const { return draws_; }

    // Draws now from the current data. A failure shows an error box with
    // the tab's title; the tab then stays stale.
    void redraw();
    // Draws when stale; cheap otherwise.
    void ensure_drawn();

    // Called by the context. refreshed: a new snapshot; draws from it when
    // the tab is on screen, else only marks it stale. dropped: the snapshot
    // goes away, so every pointer into it is released.
    void refreshed(const std::shared_ptr<const Snapshot>& snap);
    void dropped();
    // The line of first_step(), shown now (for tests).
    const QLabel* first_step_line() const { return first_step_; }

    // The window's keyboard commands on the tab shown (Ctrl+F, Ctrl+N,
    // Delete). Each is false when the tab has no such thing.
    virtual bool focus_search() { return false; }
    virtual bool new_entry() { return false; }
    virtual bool delete_selection() { return false; }

    // The choices (apartment, month, year...) the window keeps between runs,
    // by key, as they stand now.
    std::map<QString, QString> choices() const;
    // Puts back the kept choices that the tab still offers: an apartment no
    // longer listed, a month or a period not among the entries, a year that
    // is not a year are left as they are. Draws again when one changed.
    void restore_choices(const std::map<QString, QString>& kept);

  protected:
    // Fills every view of the tab from snap. The tab may keep the pointer
    // (and pointers into it) until release().
    virtual void draw(const std::shared_ptr<const Snapshot>& snap) = 0;
    // Lets go of the snapshot and every pointer into it.
    virtual void release() {}

    // Runs an operation with the tab's title (or another) on its error box.
    bool run(const std::function<void()>& f);
    bool run(const QString& title, const std::function<void()>& f);

    TabContext& ctx() const { return ctx_; }

    // A drop-down or a year field whose choice the window keeps.
    void remember(const QString& key, QComboBox* cb);
    void remember(const QString& key, QLineEdit* year);
    // A checkable button whose state the window keeps ("1" or "0").
    void remember(const QString& key, QAbstractButton* toggle);

    void showEvent(QShowEvent* e) override;

    // The line at the top of the tab while there is no apartment yet: where
    // to begin.
    virtual QString first_step() const;

  private:
    void draw_counted(const std::shared_ptr<const Snapshot>& snap);
    void show_first_step(const Snapshot* snap);

    TabContext& ctx_;
    QString title_;
    std::vector<std::pair<QString, QComboBox*>> kept_combos_;
    std::vector<std::pair<QString, QLineEdit*>> kept_years_;
    std::vector<std::pair<QString, QAbstractButton*>> kept_toggles_;
    bool stale_ = true;
    int draws_ = 0;
    QLabel* first_step_ = nullptr;
};

}  // namespace rr
