#include "ui/widgets/even_tabs.h"

#include <QResizeEvent>
#include <algorithm>
#include <numeric>

namespace rr {

std::vector<int> even_tab_widths(const std::vector<int>& needs, int room, int least) {
    const long total = std::accumulate(needs.begin(), needs.end(), 0L);
    if (total <= room || needs.empty()) return needs;
    auto sum_at = [&](int cap) {
        long s = 0;
        for (int n : needs) s += std::min(n, std::max(cap, least));
        return s;
    };
    // The largest cap whose sum fits.
    int lo = least, hi = *std::max_element(needs.begin(), needs.end());
    while (lo < hi) {
        const int mid = lo + (hi - lo + 1) / 2;
        if (sum_at(mid) <= room)
            lo = mid;
        else
            hi = mid - 1;
    }
    std::vector<int> w;
    w.reserve(needs.size());
    for (int n : needs) w.push_back(std::min(n, lo));
    return w;
}

EvenTabBar::EvenTabBar(QWidget* parent) : QTabBar(parent) {
    setUsesScrollButtons(false);
    setElideMode(Qt::ElideRight);
    setExpanding(false);
}

void EvenTabBar::set_room(int room) {
    if (room == room_) return;
    room_ = room;
    // Laid out again with the new caps before the notebook asks for our size.
    setElideMode(elideMode());
    updateGeometry();
}

int EvenTabBar::natural_width(int index) const {
    asking_base_ = true;
    const int w = QTabBar::tabSizeHint(index).width();
    asking_base_ = false;
    return w;
}

QSize EvenTabBar::tabSizeHint(int index) const {
    const QSize natural = QTabBar::tabSizeHint(index);
    if (asking_base_ || room_ <= 0 || index < 0 || index >= count()) return natural;
    std::vector<int> needs;
    int least = 0;
    asking_base_ = true;
    for (int i = 0; i < count(); ++i) {
        needs.push_back(QTabBar::tabSizeHint(i).width());
        least = std::max(least, QTabBar::minimumTabSizeHint(i).width());
    }
    asking_base_ = false;
    const std::vector<int> w = even_tab_widths(needs, room_, least);
    return {w[static_cast<std::size_t>(index)], natural.height()};
}

// Qt shrinks no further than the widths chosen here.
QSize EvenTabBar::minimumTabSizeHint(int index) const {
    return asking_base_ ? QTabBar::minimumTabSizeHint(index) : tabSizeHint(index);
}

void EvenTabBar::tabInserted(int index) {
    QTabBar::tabInserted(index);
    if (tabToolTip(index).isEmpty()) setTabToolTip(index, tabText(index));
}

void EvenTabBar::tabRemoved(int index) { QTabBar::tabRemoved(index); }

EvenTabWidget::EvenTabWidget(QWidget* parent) : QTabWidget(parent), bar_(new EvenTabBar(this)) {
    setTabBar(bar_);
    setUsesScrollButtons(false);
    setElideMode(Qt::ElideRight);
}

void EvenTabWidget::resizeEvent(QResizeEvent* e) {
    // A couple of pixels for the frame's overlap at the bar's ends.
    bar_->set_room(e->size().width() - 4);
    QTabWidget::resizeEvent(e);
}

}  // namespace rr
