#include "ui/widgets/column_fit.h"

#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <algorithm>

namespace rr {

ColumnFit::ColumnFit(QTableView* view, std::vector<int> starting)
    : QObject(view), view_(view), starting_(std::move(starting)), by_user_(starting_.size()) {
    QHeaderView* h = view_->horizontalHeader();
    h->setSectionResizeMode(QHeaderView::Interactive);
    h->setStretchLastSection(false);
    setting_ = true;
    for (std::size_t c = 0; c < starting_.size(); ++c)
        h->resizeSection(static_cast<int>(c), starting_[c]);
    setting_ = false;
    connect(h, &QHeaderView::sectionResized, this, [this](int c, int, int) {
        if (!setting_ && c >= 0 && c < static_cast<int>(by_user_.size()))
            by_user_[static_cast<std::size_t>(c)] = true;
    });
}

int ColumnFit::cell_width(const QString& text) const {
    // What the item delegate asks of the style for such a cell, and the grid
    // line.
    QStyleOptionViewItem opt;
    opt.initFrom(view_);
    opt.font = view_->font();
    opt.fontMetrics = view_->fontMetrics();
    opt.features |= QStyleOptionViewItem::HasDisplay;
    opt.text = text;
    opt.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    return view_->style()->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), view_).width() +
           1;
}

int ColumnFit::heading_width(int c) const {
    QHeaderView* h = view_->horizontalHeader();
    const QString text =
        view_->model() ? view_->model()->headerData(c, Qt::Horizontal).toString() : QString();
    // The style sheet's padding and border; the small arrow of the sorted
    // column sits right after the text.
    int w = h->fontMetrics().horizontalAdvance(text) + 7;
    if (h->isSortIndicatorShown() && h->sortIndicatorSection() == c) w += 10;
    return w;
}

void ColumnFit::fit(const std::vector<std::vector<std::string>>& texts) {
    QHeaderView* h = view_->horizontalHeader();
    setting_ = true;
    for (std::size_t c = 0; c < starting_.size(); ++c) {
        if (by_user_[c]) continue;
        int need = std::max(starting_[c], heading_width(static_cast<int>(c)));
        if (c < texts.size())
            for (const std::string& t : texts[c])
                need = std::max(need, cell_width(QString::fromStdString(t)));
        if (h->sectionSize(static_cast<int>(c)) != need)
            h->resizeSection(static_cast<int>(c), need);
    }
    setting_ = false;
}

}  // namespace rr
