#include "ui/frame/tab_host.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QListView>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTimer>
#include <filesystem>
#include <optional>
#include <utility>

#include "base/names.h"
#include "store/store.h"
#include "ui/frame/dropdown_fit.h"

namespace rr {

namespace {

// Already exactly these choices, all shown and choosable, the current one
// among them (or none), and fitted: a refill would only make the drop-down
// measure and resize itself again.
bool holds_exactly(QComboBox* cb, const std::vector<std::string>& choices) {
    if (!dropdown_fitted(cb) || cb->count() != static_cast<int>(choices.size())) return false;
    const int at = cb->currentIndex();
    if (at < 0 ? !cb->currentText().isEmpty() : cb->itemText(at) != cb->currentText()) return false;
    auto* view = qobject_cast<QListView*>(cb->view());
    auto* m = qobject_cast<QStandardItemModel*>(cb->model());
    for (std::size_t i = 0; i < choices.size(); ++i) {
        const int row = static_cast<int>(i);
        if (cb->itemText(row) != QString::fromStdString(choices[i])) return false;
        if (view && view->isRowHidden(row)) return false;
        if (m && m->item(row) && !m->item(row)->isEnabled()) return false;
    }
    return true;
}

}  // namespace

void set_choices(QComboBox* cb, const std::vector<std::string>& choices) {
    if (!cb || holds_exactly(cb, choices)) return;
    QSignalBlocker block(cb);
    const QString current = cb->currentText();
    cb->clear();
    int keep = -1;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        QString name = QString::fromStdString(choices[i]);
        if (keep < 0 && name == current) keep = static_cast<int>(i);
        cb->addItem(name);
    }
    auto* view = qobject_cast<QListView*>(cb->view());
    if (view)
        for (int i = 0; i < cb->count(); ++i) view->setRowHidden(i, false);
    if (keep >= 0) {
        cb->setCurrentIndex(keep);
    } else if (current.isEmpty()) {
        cb->setCurrentIndex(-1);
    } else {
        // A vanished name stays shown: an extra entry that the list hides and
        // that cannot be picked again.
        cb->addItem(current);
        int last = cb->count() - 1;
        if (auto* m = qobject_cast<QStandardItemModel*>(cb->model()))
            m->item(last)->setEnabled(false);
        if (view) view->setRowHidden(last, true);
        cb->setCurrentIndex(last);
    }
    fit_dropdown(cb);
}

namespace {

// Shows a tab hidden while the data loaded once its page is shown, so that
// pages never looked at cost nothing when the data land.
class ShowWithPage : public QObject {
  public:
    ShowWithPage(QWidget* page, Tab* tab) : QObject(page), tab_(tab) {
        page->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::Show) return false;
        auto* page = static_cast<QWidget*>(watched);
        page->removeEventFilter(this);
        if (tab_) {
            tab_->show();
            // Placed at once: whoever looks at the page right after finds
            // the tab laid out.
            if (page->layout()) page->layout()->activate();
        }
        deleteLater();
        return false;
    }

  private:
    QPointer<Tab> tab_;
};

// Marks a section of work during which no other reload may start.
struct Busy {
    explicit Busy(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
    ~Busy() { flag_ = was_; }
    bool& flag_;
    bool was_;
};

}  // namespace

void bring_forward(QWidget* w) {
    for (QWidget* page = w; page; page = page->parentWidget()) {
        auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
        if (!stack) continue;
        if (auto* notebook = qobject_cast<QTabWidget*>(stack->parentWidget()))
            notebook->setCurrentWidget(page);
    }
    if (QWidget* top = w->window()) {
        top->raise();
        top->activateWindow();
    }
}

TabHost::TabHost(Store& s) : store_(s), reopens_seen_(s.reopen_count()) {}

void TabHost::show_status(const QString&) {}

TabHost::~TabHost() = default;

void TabHost::add_tab(Tab& tab) { tabs_.emplace_back(&tab); }

void TabHost::add_selector(QComboBox* cb, Choices choices) {
    if (cb) selectors_.push_back({cb, choices});
}

std::vector<Tab*> TabHost::all_tabs() const {
    std::vector<Tab*> out;
    for (const QPointer<Tab>& t : tabs_)
        if (t) out.push_back(t.data());
    return out;
}

bool TabHost::unchanged() {
    if (store_.replaced()) return false;
    return store_.data_version() == seen_.data_version &&
           store_.total_changes() == seen_.total_changes && today() == snap_->today;
}

std::shared_ptr<const Snapshot> TabHost::current() {
    if (snap_) {
        bool same = false;
        try {
            same = unchanged();
        } catch (...) {
            // The store cannot even tell: nothing in hand can be trusted.
            drop();
            throw;
        }
        if (same) return snap_;
    }
    reload();
    return snap_;
}

void TabHost::drop() {
    drawn_.clear();
    for (Tab* t : all_tabs()) t->dropped();
    std::weak_ptr<const Snapshot> old = snap_;
    snap_.reset();
    if (!old.expired()) ++overlaps_;
}

void TabHost::reload() {
    Busy busy(busy_);
    drop();
    store_.reopen_if_replaced();
    if (store_.reopen_count() != reopens_seen_) {
        // Also a reopen a write made on its own before this load.
        reopens_seen_ = store_.reopen_count();
        show_status(QString::fromUtf8(FILE_REOPENED_TEXT));
    }
    // Read the counters first: a commit that lands during the load then
    // only costs one more load later, never a missed change.
    Seen seen{store_.data_version(), store_.total_changes()};
    adopt(std::make_shared<const Snapshot>(Snapshot::load(store_)), seen);
}

void TabHost::adopt(std::shared_ptr<const Snapshot> fresh, const Seen& seen) {
    ++loads_;
    snap_ = std::move(fresh);
    seen_ = seen;
    prop_map_ = snap_->prop_map;
    fill_selectors();
}

struct TabHost::EarlyLoad {
    Seen seen;
    std::optional<Finished<Loaded>> result;
    std::function<void(Finished<Loaded>&)> land;  // once the tabs exist
};

void TabHost::prepare_first_draw(const Tab& tab, std::function<FirstDraw()> make) {
    if (make) first_draw_makers_.emplace_back(&tab, std::move(make));
}

std::shared_ptr<const void> TabHost::take_first_draw(const Tab& tab, const Snapshot& snap) {
    if (snap_.get() != &snap) return nullptr;
    for (auto it = drawn_.begin(); it != drawn_.end(); ++it)
        if (it->first == &tab) {
            std::shared_ptr<const void> out = std::move(it->second);
            drawn_.erase(it);
            return out;
        }
    return nullptr;
}

void TabHost::give_first_draws() {
    std::vector<std::pair<const Tab*, FirstDraw>> work;
    for (auto& [tab, make] : std::exchange(first_draw_makers_, {}))
        if (FirstDraw w = make()) work.emplace_back(tab, std::move(w));
    std::lock_guard lock(first_draws_->m);
    first_draws_->work = std::move(work);
    first_draws_->given = true;
}

void TabHost::start_load(QObject* owner, std::function<void(Finished<Loaded>&)> done) {
    const std::filesystem::path file = store_.file();
    auto* task = BackgroundTask::with_status_bar(owner, nullptr, QString::fromUtf8(LOADING_TEXT));
    task->then<Loaded>(
        [file, draws = first_draws_](TaskControl&) {
            Loaded out;
            {
                // The worker never touches the window's store.
                Store own(file);
                out.snap = std::make_shared<const Snapshot>(Snapshot::load(own));
            }
            // Work given too late is left to the tabs' own draw.
            std::vector<std::pair<const Tab*, FirstDraw>> work;
            {
                std::lock_guard lock(draws->m);
                if (draws->given) work = std::exchange(draws->work, {});
            }
            for (auto& [tab, w] : work) {
                try {
                    if (auto made = w(*out.snap)) out.drawn.emplace_back(tab, std::move(made));
                } catch (...) {
                    // The tab's own draw meets the fault again and reports it.
                }
            }
            return out;
        },
        std::move(done));
}

void TabHost::begin_first_load(QObject* owner) {
    auto early = std::make_shared<EarlyLoad>();
    // As in reload(): a commit during the load costs one more load later.
    early->seen = Seen{store_.data_version(), store_.total_changes()};
    early_ = early;
    start_load(owner, [early](Finished<Loaded>& r) {
        early->result = std::move(r);
        if (early->land) std::exchange(early->land, nullptr)(*early->result);
    });
}

void TabHost::load_in_background(QObject* owner, std::function<void(std::exception_ptr)> landed) {
    loading_ = true;
    for (Tab* t : all_tabs()) {
        QWidget* frame = t->parentWidget();
        if (!frame || !frame->layout()) continue;
        t->hide();
        held_tabs_.emplace_back(t);
        auto* note = new QLabel(QString::fromUtf8(LOADING_TEXT), frame);
        note->setObjectName(QStringLiteral("loading_note"));
        note->setAlignment(Qt::AlignCenter);
        frame->layout()->addWidget(note);
        loading_labels_.emplace_back(note);
    }
    give_first_draws();
    std::shared_ptr<EarlyLoad> early = std::exchange(early_, nullptr);
    const Seen seen = early ? early->seen : Seen{store_.data_version(), store_.total_changes()};
    prepare_step(owner, 0);
    auto land = [this, seen, landed = std::move(landed)](Finished<Loaded>& r) {
        loading_ = false;
        std::exception_ptr failure;
        try {
            Loaded& got = r.get();
            adopt(std::move(got.snap), seen);
            drawn_ = std::move(got.drawn);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) return landed(failure);
        // Choices put back by landed only mark the hidden tabs stale.
        landed(nullptr);
        show_held_tabs();
    };
    if (!early) return start_load(owner, std::move(land));
    if (!early->result) {
        early->land = std::move(land);
        return;
    }
    // Already in: shown from the event loop, as a load that lands later is.
    QTimer::singleShot(0, owner,
                       [early, land = std::move(land)]() mutable { land(*early->result); });
}

void TabHost::prepare_step(QObject* owner, std::size_t next) {
    std::weak_ptr<int> alive = alive_;
    QTimer::singleShot(0, owner, [this, alive, owner, next] {
        if (alive.expired() || !loading_) return;
        if (next < held_tabs_.size()) {
            // The tab on screen first: it is the one shown when the data land.
            if (next == 0)
                for (QPointer<Tab>& t : held_tabs_) {
                    QWidget* page = t ? t->parentWidget() : nullptr;
                    if (page && page->isVisibleTo(page->window())) std::swap(held_tabs_[0], t);
                }
            if (Tab* t = held_tabs_[next]) t->ensurePolished();
            return prepare_step(owner, next + 1);
        }
        // A selector's list is made the first time it is asked for.
        for (const Selector& s : selectors_)
            if (s.cb) s.cb->view();
    });
}

void TabHost::show_held_tabs() {
    for (const QPointer<QLabel>& note : loading_labels_) delete note.data();
    loading_labels_.clear();
    // Shown again, the tab on screen draws from the snapshot in hand; the
    // others when their page is shown.
    for (const QPointer<Tab>& t : std::exchange(held_tabs_, {})) {
        if (!t) continue;
        QWidget* page = t->parentWidget();
        if (page->isVisibleTo(page->window()))
            t->show();
        else
            new ShowWithPage(page, t.data());
    }
}

void TabHost::fill_selectors() {
    const std::vector<std::string> names = prop_map_.names();
    std::vector<std::string> with_all{ALL};
    with_all.insert(with_all.end(), names.begin(), names.end());
    std::vector<std::string> with_general{GENERAL};
    with_general.insert(with_general.end(), names.begin(), names.end());
    for (const Selector& s : selectors_) {
        if (!s.cb) continue;
        switch (s.choices) {
            case Choices::all_and_names:
                set_choices(s.cb, with_all);
                break;
            case Choices::names:
                set_choices(s.cb, names);
                break;
            case Choices::general_and_names:
                set_choices(s.cb, with_general);
                break;
        }
    }
}

void TabHost::refresh() {
    Busy busy(busy_);
    reload();
    const std::shared_ptr<const Snapshot> snap = snap_;
    for (Tab* t : all_tabs()) t->refreshed(snap);
}

void TabHost::window_activated() {
    if (busy_ || !snap_) return;
    bool same = true;
    try {
        same = unchanged();
    } catch (...) {
        same = false;  // the redraw below reports it, once
    }
    if (same) return;
    for (Tab* t : all_tabs()) {
        if (t->isVisible()) t->redraw();
        if (!snap_) break;  // the load failed and said so once
    }
}

}  // namespace rr
