#include "ui/windows/overlap_banner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "model/overlaps.h"
#include "ui/frame/tab_context.h"
#include "ui/widgets/widgets.h"
#include "ui/windows/overlaps_window.h"

namespace rr {

OverlapBanner::OverlapBanner(TabContext& ctx, QWidget* parent) : QFrame(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("overlapBanner"));
    setStyleSheet(
        QStringLiteral("#overlapBanner { background: #fff4e5; border: 1px solid #f0b46a; }"
                       "#overlapBanner QLabel { color: #8a4b00; font-weight: bold;"
                       " background: transparent; border: none; }"
                       "#overlapBanner QPushButton { padding: 0px 10px; }"));
    // One slim line: at the smallest window the list and the form keep
    // their room.
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(10, 1, 4, 1);
    lay->setSpacing(10);
    text = new QLabel(this);
    show_button = new QPushButton(QStringLiteral("Mostra"), this);
    show_button->setAutoDefault(false);
    show_button->setFixedHeight(fontMetrics().height() + 6);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    lay->addWidget(text);
    lay->addWidget(show_button);
    lay->addStretch(1);
    setVisible(false);
    connect(show_button, &QPushButton::clicked, this, &OverlapBanner::open_window);
}

void OverlapBanner::show_for(const Snapshot& snap) {
    const std::string line = overlap_warning_text(snap.overlaps());
    text->setText(q(line));
    setVisible(!line.empty());
    if (window_) window_->fill_from(snap);
}

OverlapsWindow* OverlapBanner::window_shown() const { return window_.data(); }

void OverlapBanner::open_window() {
    if (!window_) {
        window_ = new OverlapsWindow(ctx_, window());
        window_->show();
    } else {
        ctx_.run(window_, window_->windowTitle(), [&] { window_->fill(); });
    }
    window_->raise();
    window_->activateWindow();
}

}  // namespace rr
