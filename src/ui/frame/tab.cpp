#include "ui/frame/tab.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QShowEvent>

#include "ui/frame/style.h"
#include "ui/frame/tab_context.h"

namespace rr {

Tab::Tab(TabContext& ctx, const QString& title, QWidget* parent)
    : QWidget(parent), ctx_(ctx), title_(title) {
    setObjectName(style::TAB_FRAME);
    setAttribute(Qt::WA_StyledBackground, true);
    ctx_.add_tab(*this);
}

void Tab::redraw() {
    run([&] { draw_counted(ctx_.current()); });
}

void Tab::ensure_drawn() {
    if (stale_) redraw();
}

void Tab::refreshed(const std::shared_ptr<const Snapshot>& snap) {
    show_first_step(snap.get());
    if (isVisible())
        draw_counted(snap);
    else
        stale_ = true;
}

void Tab::dropped() {
    release();
    stale_ = true;
}

bool Tab::run(const std::function<void()>& f) { return ctx_.run(this, title_, f); }

bool Tab::run(const QString& title, const std::function<void()>& f) {
    return ctx_.run(this, title, f);
}

void Tab::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (stale_) redraw();
}

void Tab::remember(const QString& key, QComboBox* cb) { kept_combos_.emplace_back(key, cb); }

void Tab::remember(const QString& key, QLineEdit* year) { kept_years_.emplace_back(key, year); }

void Tab::remember(const QString& key, QAbstractButton* toggle) {
    kept_toggles_.emplace_back(key, toggle);
}

std::map<QString, QString> Tab::choices() const {
    std::map<QString, QString> out;
    for (const auto& [key, cb] : kept_combos_) out[key] = cb->currentText();
    for (const auto& [key, e] : kept_years_) out[key] = e->text();
    for (const auto& [key, b] : kept_toggles_)
        out[key] = b->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    return out;
}

void Tab::restore_choices(const std::map<QString, QString>& kept) {
    for (const auto& [key, b] : kept_toggles_) {
        auto it = kept.find(key);
        if (it != kept.end() && (it->second == "1" || it->second == "0"))
            b->setChecked(it->second == "1");
    }
    bool changed = false;
    for (const auto& [key, cb] : kept_combos_) {
        auto it = kept.find(key);
        if (it == kept.end() || it->second == cb->currentText()) continue;
        const int i = cb->findText(it->second, Qt::MatchExactly);
        // A name the list hides (an apartment that is gone) is no choice.
        auto* view = qobject_cast<QListView*>(cb->view());
        if (i < 0 || (view && view->isRowHidden(i))) continue;
        cb->setCurrentIndex(i);
        changed = true;
    }
    for (const auto& [key, e] : kept_years_) {
        auto it = kept.find(key);
        if (it == kept.end() || it->second == e->text()) continue;
        // Empty where the field allows it (every year), else a year.
        bool ok = false;
        const int y = it->second.toInt(&ok);
        const bool year = ok && it->second.size() == 4 && y >= 1900 && y <= 9999;
        if (!year && !it->second.isEmpty()) continue;
        e->setText(it->second);
        changed = true;
    }
    if (!changed) return;
    if (isVisible())
        redraw();
    else
        stale_ = true;
}

QString Tab::first_step() const {
    return QString::fromUtf8(
        "Per cominciare, aggiungi un appartamento nella scheda \u00abImmobili\u00bb.");
}

void Tab::show_first_step(const Snapshot* snap) {
    const bool empty = snap && snap->properties.empty();
    if (!empty && !first_step_) return;
    if (!first_step_) {
        auto* box = qobject_cast<QBoxLayout*>(layout());
        if (!box) return;
        first_step_ = new QLabel(first_step(), this);
        first_step_->setObjectName(QStringLiteral("firstStep"));
        first_step_->setWordWrap(true);
        first_step_->setStyleSheet(QStringLiteral(
            "QLabel { background: #fff8e1; border: 1px solid #f0c36d; padding: 6px; }"));
        box->insertWidget(0, first_step_);
    }
    first_step_->setVisible(empty);
}

void Tab::draw_counted(const std::shared_ptr<const Snapshot>& snap) {
    show_first_step(snap.get());
    draw(snap);
    stale_ = false;
    ++draws_;
}

}  // namespace rr
