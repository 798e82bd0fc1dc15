#include "ui/widgets/column_fit.h"

#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolTip>
#include <algorithm>
#include <numeric>

namespace rr {

std::vector<int> spread_columns(const std::vector<ColumnNeed>& cols, int room) {
    std::vector<int> w(cols.size());
    std::vector<std::size_t> texts;
    long fixed = 0, wanted = 0;
    for (std::size_t c = 0; c < cols.size(); ++c) {
        w[c] = std::max(0, cols[c].need);
        if (cols[c].role == ColumnRole::text) {
            texts.push_back(c);
            wanted += w[c];
        } else {
            fixed += w[c];
        }
    }
    if (texts.empty()) return w;
    const long left = std::max(0L, static_cast<long>(room) - fixed);
    if (wanted <= left) {
        // Room to spare: each text column a share of it by its need.
        long extra = left - wanted, given = 0;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const std::size_t c = texts[i];
            long add = wanted > 0 ? extra * w[c] / wanted : extra / static_cast<long>(texts.size());
            if (i + 1 == texts.size()) add = extra - given;
            given += add;
            w[c] += static_cast<int>(add);
        }
        return w;
    }
    // Short of room: the widest come down to a common width, the narrow
    // keep theirs; none below its floor.
    auto width_at = [&](std::size_t c, long level) {
        const long floor = std::min(cols[c].floor, cols[c].need);
        return std::max(floor, std::min<long>(level, cols[c].need));
    };
    auto sum_at = [&](long level) {
        long s = 0;
        for (std::size_t c : texts) s += width_at(c, level);
        return s;
    };
    long lo = 0, hi = 0;
    for (std::size_t c : texts) hi = std::max<long>(hi, cols[c].need);
    while (lo < hi) {  // the highest level whose sum fits
        const long mid = (lo + hi + 1) / 2;
        if (sum_at(mid) <= left)
            lo = mid;
        else
            hi = mid - 1;
    }
    long spare = left - sum_at(lo);
    for (std::size_t c : texts) {
        w[c] = static_cast<int>(width_at(c, lo));
        if (spare > 0 && w[c] < cols[c].need) {
            ++w[c];
            --spare;
        }
    }
    return w;
}

namespace {

// Shows the whole text of a cut text cell as its tooltip; a tooltip of the
// model's own comes first.
class FitDelegate : public QStyledItemDelegate {
  public:
    FitDelegate(const ColumnFit* fit, QObject* parent) : QStyledItemDelegate(parent), fit_(fit) {}

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event && event->type() == QEvent::ToolTip && index.isValid() &&
            !index.data(Qt::ToolTipRole).isValid()) {
            const QString whole = fit_->cut_text(index);
            if (whole.isEmpty()) {
                QToolTip::hideText();
                return true;
            }
            QToolTip::showText(event->globalPos(), whole, view);
            return true;
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

  private:
    const ColumnFit* fit_;
};

}  // namespace

ColumnFit::ColumnFit(QTableView* view, std::vector<ColumnRole> roles)
    : QObject(view), view_(view), roles_(std::move(roles)) {
    QHeaderView* h = view_->horizontalHeader();
    h->setSectionResizeMode(QHeaderView::Interactive);
    h->setStretchLastSection(false);
    // A short id column narrower than the style's usual least.
    h->setMinimumSectionSize(16);
    view_->setTextElideMode(Qt::ElideMiddle);
    view_->setWordWrap(false);
    view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view_->setItemDelegate(new FitDelegate(this, view_));
    const int n = view_->model() ? view_->model()->columnCount() : 0;
    needs_.assign(static_cast<std::size_t>(n), 0);
    by_user_.assign(static_cast<std::size_t>(n), false);
    for (int c = 0; c < n; ++c) needs_[static_cast<std::size_t>(c)] = heading_width(c);
    connect(h, &QHeaderView::sectionResized, this, [this](int c, int, int) {
        if (!setting_ && c >= 0 && c < static_cast<int>(by_user_.size()))
            by_user_[static_cast<std::size_t>(c)] = true;
        if (c == 0) place_frozen();
    });

    // The first column again, above the others, for sideways scrolling.
    frozen_ = new QTableView(view_);
    frozen_->setObjectName(QStringLiteral("frozenColumn"));
    frozen_->setModel(view_->model());
    frozen_->setSelectionModel(view_->selectionModel());
    frozen_->setSelectionBehavior(view_->selectionBehavior());
    frozen_->setSelectionMode(view_->selectionMode());
    frozen_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    frozen_->setFocusPolicy(Qt::NoFocus);
    frozen_->setWordWrap(false);
    frozen_->setTextElideMode(Qt::ElideMiddle);
    frozen_->setItemDelegate(new FitDelegate(this, frozen_));
    frozen_->verticalHeader()->hide();
    frozen_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    frozen_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    frozen_->horizontalHeader()->setHighlightSections(false);
    frozen_->horizontalHeader()->setSectionsClickable(h->sectionsClickable());
    frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setFrameShape(QFrame::NoFrame);
    frozen_->setStyleSheet(QStringLiteral("QTableView { border-right: 1px solid #b8c4d6; }"));
    frozen_->hide();
    auto hide_others = [this] {
        if (!frozen_->model()) return;
        for (int c = 1; c < frozen_->model()->columnCount(); ++c) frozen_->setColumnHidden(c, true);
        frozen_->setColumnHidden(0, false);
    };
    hide_others();
    if (view_->model()) {
        connect(view_->model(), &QAbstractItemModel::modelReset, this, hide_others);
        connect(view_->model(), &QAbstractItemModel::columnsInserted, this, hide_others);
    }
    connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, frozen_->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(frozen_->verticalScrollBar(), &QScrollBar::valueChanged, view_->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(view_->horizontalScrollBar(), &QScrollBar::rangeChanged, this,
            [this] { place_frozen(); });
    connect(frozen_, &QTableView::doubleClicked, view_,
            [this](const QModelIndex& i) { emit view_->doubleClicked(i); });
    connect(frozen_, &QTableView::clicked, view_,
            [this](const QModelIndex& i) { emit view_->clicked(i); });
    connect(frozen_->horizontalHeader(), &QHeaderView::sectionClicked, h,
            [h](int s) { emit h->sectionClicked(s); });
    connect(h, &QHeaderView::sortIndicatorChanged, frozen_->horizontalHeader(),
            [this](int s, Qt::SortOrder o) {
                QHeaderView* fh = frozen_->horizontalHeader();
                fh->setSortIndicatorShown(view_->horizontalHeader()->isSortIndicatorShown());
                fh->setSortIndicator(s, o);
            });
    view_->installEventFilter(this);
    view_->viewport()->installEventFilter(this);
}

ColumnRole ColumnFit::role(int c) const {
    return c >= 0 && c < static_cast<int>(roles_.size()) ? roles_[static_cast<std::size_t>(c)]
                                                         : ColumnRole::whole;
}

int ColumnFit::need(int c) const {
    return c >= 0 && c < static_cast<int>(needs_.size()) ? needs_[static_cast<std::size_t>(c)] : 0;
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
    int w = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        w = std::max(w, h->fontMetrics().horizontalAdvance(line));
    w += 9;
    if (h->isSortIndicatorShown()) w += 12;
    return w;
}

void ColumnFit::fit(const std::vector<std::vector<std::string>>& texts) {
    const QFontMetrics fm = view_->fontMetrics();
    // The cell's margins, asked of the style once; each text is then only
    // measured by the font.
    const int pad = cell_width(QStringLiteral("0")) - fm.horizontalAdvance(QLatin1Char('0'));
    for (std::size_t c = 0; c < needs_.size(); ++c) {
        int n = heading_width(static_cast<int>(c));
        if (c < texts.size())
            for (const std::string& t : texts[c])
                n = std::max(n, fm.horizontalAdvance(QString::fromStdString(t)) + pad);
        if (role(static_cast<int>(c)) == ColumnRole::text) n = std::min(n, TEXT_CAP);
        needs_[c] = n;
    }
    spread_for_ = -1;
    spread();
}

void ColumnFit::fit_rows() {
    QAbstractItemModel* m = view_->model();
    if (!m) return;
    const QFontMetrics fm = view_->fontMetrics();
    const int pad = cell_width(QStringLiteral("0")) - fm.horizontalAdvance(QLatin1Char('0'));
    const int rows = m->rowCount();
    for (std::size_t c = 0; c < needs_.size(); ++c) {
        int n = heading_width(static_cast<int>(c));
        for (int r = 0; r < rows; ++r) {
            const QModelIndex i = m->index(r, static_cast<int>(c));
            int w = fm.horizontalAdvance(i.data().toString()) + pad;
            // A bold line (a total) is wider than its plain text.
            if (const QVariant f = i.data(Qt::FontRole); f.isValid())
                w = QFontMetrics(f.value<QFont>()).horizontalAdvance(i.data().toString()) + pad;
            n = std::max(n, w);
        }
        if (role(static_cast<int>(c)) == ColumnRole::text) n = std::min(n, TEXT_CAP);
        needs_[c] = n;
    }
    spread_for_ = -1;
    spread();
}

int ColumnFit::room() const { return view_->viewport()->width(); }

void ColumnFit::spread() {
    QHeaderView* h = view_->horizontalHeader();
    std::vector<ColumnNeed> cols(needs_.size());
    for (std::size_t c = 0; c < needs_.size(); ++c) {
        const int i = static_cast<int>(c);
        if (by_user_[c]) {
            cols[c] = {h->sectionSize(i), 0, ColumnRole::whole};
            continue;
        }
        const int n = std::max(needs_[c], h->minimumSectionSize());
        // A text column's heading may be cut too: the amounts come first.
        cols[c] = {n, std::min(n, TEXT_FLOOR), role(i)};
    }
    if (claim_) {
        int least = 0;
        for (const ColumnNeed& c : cols) least += c.role == ColumnRole::text ? c.floor : c.need;
        const int extent = view_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view_);
        view_->setMinimumWidth(least + 2 * view_->frameWidth() + extent);
    }
    const int r = room();
    spread_for_ = r;
    const std::vector<int> w = spread_columns(cols, r);

    setting_ = true;
    for (std::size_t c = 0; c < w.size(); ++c)
        if (!by_user_[c] && h->sectionSize(static_cast<int>(c)) != w[c])
            h->resizeSection(static_cast<int>(c), w[c]);
    setting_ = false;
    place_frozen();
}

void ColumnFit::place_frozen() {
    if (!frozen_) return;
    const bool needed =
        view_->horizontalScrollBar()->maximum() > 0 && !needs_.empty() && !view_->isColumnHidden(0);
    if (!needed) {
        frozen_->hide();
        return;
    }
    frozen_->verticalHeader()->setDefaultSectionSize(view_->verticalHeader()->defaultSectionSize());
    frozen_->setVerticalScrollMode(view_->verticalScrollMode());
    frozen_->setColumnWidth(0, view_->columnWidth(0));
    const int f = view_->frameWidth();
    frozen_->setGeometry(f, f, view_->columnWidth(0) + 1,
                         view_->horizontalHeader()->height() + view_->viewport()->height());
    frozen_->verticalScrollBar()->setValue(view_->verticalScrollBar()->value());
    frozen_->show();
    frozen_->raise();
}

QString ColumnFit::cut_text(const QModelIndex& index) const {
    if (!index.isValid() || role(index.column()) != ColumnRole::text) return {};
    const QString text = index.data().toString();
    if (text.isEmpty()) return {};
    const QFontMetrics fm = view_->fontMetrics();
    const int pad = cell_width(QStringLiteral("0")) - fm.horizontalAdvance(QLatin1Char('0'));
    if (fm.horizontalAdvance(text) + pad <= view_->columnWidth(index.column())) return {};
    return text;
}

bool ColumnFit::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        if (watched == view_->viewport() && room() != spread_for_) spread();
        if (watched == view_ || watched == view_->viewport()) place_frozen();
    }
    return QObject::eventFilter(watched, event);
}

void show_sort_arrows(QHeaderView* header) {
    header->setSortIndicatorShown(true);
    // The style sheet's arrow rule for sortable headings takes the arrow's
    // width off the label: without it the arrow is drawn over the text.
    header->setProperty("sortable", true);
    header->style()->unpolish(header);
    header->style()->polish(header);
    header->update();
}

void fit_columns(QTableView* view) {
    if (auto* fit = view->findChild<ColumnFit*>(QString(), Qt::FindDirectChildrenOnly))
        fit->fit_rows();
}

}  // namespace rr
