#include "ui/frame/tab.h"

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

void Tab::draw_counted(const std::shared_ptr<const Snapshot>& snap) {
    draw(snap);
    stale_ = false;
    ++draws_;
}

}  // namespace rr
