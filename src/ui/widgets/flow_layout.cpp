#include "ui/widgets/flow_layout.h"

#include <QBoxLayout>
#include <QWidget>
#include <algorithm>

namespace rr {

FlowLayout::FlowLayout(QWidget* parent, int hspacing, int vspacing)
    : QLayout(parent), hspacing_(hspacing), vspacing_(vspacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

int FlowLayout::count() const { return static_cast<int>(items_.size()); }

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const { return {}; }

bool FlowLayout::hasHeightForWidth() const { return true; }

int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize FlowLayout::minimumSize() const {
    // As narrow as the widest single item: everything else can wrap. As
    // high as the tallest at the height it is placed at (its size hint), or
    // a layout that gives us our least would cut it.
    QSize size;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        size = size.expandedTo(QSize(item->minimumSize().width(), item->sizeHint().height()));
    }
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
    // All on one line.
    int w = 0, h = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        if (w > 0) w += hspacing_;
        w += item->sizeHint().width();
        h = std::max(h, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return {w + m.left() + m.right(), h + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
    const QMargins m = contentsMargins();
    const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    int y = area.y();
    QList<QLayoutItem*> line;
    int x = area.x(), line_height = 0;
    // Items of one line share its middle.
    auto place = [&] {
        if (apply) {
            int lx = area.x();
            for (QLayoutItem* item : line) {
                const QSize hint = item->sizeHint();
                item->setGeometry(QRect(QPoint(lx, y + (line_height - hint.height()) / 2), hint));
                lx += hint.width() + hspacing_;
            }
        }
        line.clear();
    };
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        if (!line.isEmpty() && x + hint.width() > area.right() + 1) {
            place();
            y += line_height + vspacing_;
            x = area.x();
            line_height = 0;
        }
        line.append(item);
        x += hint.width() + hspacing_;
        line_height = std::max(line_height, hint.height());
    }
    place();
    return y + line_height - rect.y() + m.bottom();
}

FlowLayout* wrapping_row(QWidget* parent, QBoxLayout* into, int hspacing) {
    auto* row = new QWidget(parent);
    auto* flow = new FlowLayout(row, hspacing, 4);
    into->addWidget(row);
    return flow;
}

}  // namespace rr
