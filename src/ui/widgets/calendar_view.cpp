#include "ui/widgets/calendar_view.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <tuple>

#include "ui/frame/style.h"
#include "ui/widgets/widgets.h"

namespace rr {

namespace {

const QColor GRID_LINE(0xdd, 0xe3, 0xec);
const QColor HEAD_BG(0xee, 0xf2, 0xf8);
const QColor WEEKEND_BG(0xf1, 0xf4, 0xf9);
const QColor TODAY_BG(0xff, 0xf4, 0xd6);
const QColor TODAY_LINE(0xf5, 0x9e, 0x0b);
const QColor ROW_ALT(0xfa, 0xfb, 0xfd);

constexpr int MIN_DAY_WIDTH = 24;

}  // namespace

QColor stay_qcolor(StayColour c) {
    switch (c) {
        case StayColour::booking:
            return QColor(0x25, 0x63, 0xeb);
        case StayColour::airbnb:
            return QColor(0xea, 0x6c, 0x0a);
        case StayColour::vrbo_expedia:
            return QColor(0x7c, 0x3a, 0xed);
        case StayColour::other:
            return QColor(0x0d, 0x94, 0x88);
        case StayColour::manual:
            return QColor(0x64, 0x74, 0x8b);
    }
    return QColor(0x64, 0x74, 0x8b);
}

QColor overlap_qcolor() { return QColor(0xdc, 0x26, 0x26); }

CalendarView::CalendarView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::StyledPanel);
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, true);
    horizontalScrollBar()->setSingleStep(MIN_DAY_WIDTH);
    update_metrics();
}

void CalendarView::show_days(const Snapshot* snap, IndexSource index, std::vector<int> rows,
                             OverlapTest overlap, const CalendarRange& range, std::int64_t today) {
    if (snap != snap_) {
        forget_texts();
        index_ = nullptr;
    }
    snap_ = snap;
    index_of_ = std::move(index);
    rows_ = std::move(rows);
    overlap_ = std::move(overlap);
    const bool moved = !(range == range_);
    range_ = range;
    today_ = today;
    occupancy_.reset();
    update_metrics();
    update_scrollbars();
    // Other days: from their first one.
    if (moved) horizontalScrollBar()->setValue(0);
    viewport()->update();
}

const CalendarIndex* CalendarView::index() const {
    if (!index_ && snap_ && index_of_) index_ = &index_of_();
    return index_;
}

const std::vector<int>& CalendarView::occupancy() const {
    if (!occupancy_) {
        const CalendarIndex* idx = index();
        occupancy_ = idx ? calendar_occupancy(*idx, rows_, range_) : std::vector<int>();
    }
    return *occupancy_;
}

void CalendarView::forget_texts() {
    names_.clear();
    labels_.clear();
    names_width_ = 0;
}

void CalendarView::changeEvent(QEvent* e) {
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        fixed_.clear();
        forget_texts();
        update_metrics();
        update_scrollbars();
    }
}

const QStaticText& CalendarView::fixed_text(const QString& s) {
    auto it = fixed_.find(s);
    if (it == fixed_.end()) {
        it = fixed_.insert(s, QStaticText(s));
        it->setTextFormat(Qt::PlainText);
    }
    return *it;
}

const QStaticText& CalendarView::name_text(int row, const QFontMetrics& fm) {
    if (names_width_ != name_w_) {
        names_.clear();
        names_width_ = name_w_;
    }
    auto it = names_.find(row);
    if (it == names_.end()) {
        const CalendarRow& r = index()->rows()[static_cast<std::size_t>(row)];
        it = names_.insert(row, QStaticText(fm.elidedText(r.name ? q(*r.name) : QString(),
                                                          Qt::ElideRight, name_w_ - 14)));
        it->setTextFormat(Qt::PlainText);
    }
    return *it;
}

const QStaticText& CalendarView::label_text(const CalendarBar& b, int width, bool small,
                                            const QFontMetrics& fm) {
    // Only the bars in sight are kept; a long session of scrolling starts over.
    if (labels_.size() > 20000) labels_.clear();
    const quint64 key = (quint64(b.pos) << 21) | (quint64(width & 0xfffff) << 1) | (small ? 1 : 0);
    auto it = labels_.find(key);
    if (it == labels_.end()) {
        it = labels_.insert(key, QStaticText(fm.elidedText(q(snap_->bookings[b.pos].guest),
                                                           Qt::ElideRight, width)));
        it->setTextFormat(Qt::PlainText);
    }
    return *it;
}

void CalendarView::clear() {
    forget_texts();
    snap_ = nullptr;
    index_of_ = nullptr;
    index_ = nullptr;
    rows_.clear();
    overlap_ = nullptr;
    occupancy_.reset();
    viewport()->update();
}

void CalendarView::update_metrics() {
    const QFontMetrics fm = fontMetrics();
    row_h_ = fm.height() + 12;
    foot_h_ = row_h_;
    head_h_ = 3 * (fm.height() + 3) + 2;
    const int w = viewport()->width();
    name_w_ = std::clamp(w / 5, 150, char_width(this, 30));
    const int days = std::max(range_.days, 1);
    day_w_ = std::max(MIN_DAY_WIDTH, (w - name_w_) / days);
}

void CalendarView::update_scrollbars() {
    const int grid_w = std::max(0, viewport()->width() - name_w_);
    const int grid_h = std::max(0, viewport()->height() - head_h_ - foot_h_);
    const int content_w = range_.days * day_w_;
    const int content_h = static_cast<int>(rows_.size()) * row_h_;
    horizontalScrollBar()->setRange(0, std::max(0, content_w - grid_w));
    horizontalScrollBar()->setPageStep(std::max(1, grid_w));
    horizontalScrollBar()->setSingleStep(day_w_);
    verticalScrollBar()->setRange(0, std::max(0, content_h - grid_h));
    verticalScrollBar()->setPageStep(std::max(1, grid_h));
    verticalScrollBar()->setSingleStep(row_h_);
}

int CalendarView::grid_bottom() const {
    const int content_bottom = head_h_ + static_cast<int>(rows_.size()) * row_h_;
    return std::min(viewport()->height() - foot_h_, content_bottom);
}

int CalendarView::day_x(int day_index) const {
    return name_w_ + day_index * day_w_ - horizontalScrollBar()->value();
}

void CalendarView::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    update_metrics();
    update_scrollbars();
}

void CalendarView::scrollContentsBy(int, int) { viewport()->update(); }

void CalendarView::scroll_to_day(std::int64_t day) {
    const std::int64_t i = day - range_.first;
    if (i < 0 || i >= range_.days) return;
    const int x = static_cast<int>(i) * day_w_;
    const int grid_w = viewport()->width() - name_w_;
    QScrollBar* h = horizontalScrollBar();
    if (x < h->value() || x + day_w_ > h->value() + grid_w)
        h->setValue(x - grid_w / 2 + day_w_ / 2);
}

void CalendarView::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    const int W = viewport()->width();
    const int H = viewport()->height();
    p.fillRect(0, 0, W, H, Qt::white);
    const CalendarIndex* idx = index();
    if (!idx || range_.days <= 0) return;

    Sight v;
    v.width = W;
    v.hs = horizontalScrollBar()->value();
    v.vs = verticalScrollBar()->value();
    v.bottom = grid_bottom();
    v.d0 = std::max(0, v.hs / day_w_);
    v.d1 = std::min(range_.days, (v.hs + std::max(0, W - name_w_)) / day_w_ + 1);
    std::tie(v.r0, v.r1) = rows_in_sight();
    v.today = today_ - range_.first;
    v.line_h = (head_h_ - 2) / 3;
    v.navy = QColor(QString::fromUtf8(style::NAVY));
    v.subtle = QColor(QString::fromUtf8(style::SUBTLE));

    // Each step leaves the painter as the next expects it; the order is
    // the order of the layers, the fixed parts over the scrolled ones.
    paint_grid(p, v);
    paint_bars(p, v);
    paint_heading(p, v);
    paint_names(p, v);
    paint_corner(p, v);
    paint_counts(p, v);
}

int CalendarView::row_y(const Sight& v, int r) const { return head_h_ + r * row_h_ - v.vs; }

void CalendarView::draw_centred(QPainter& p, const QRect& cell, const QStaticText& t) {
    const QSizeF sz = t.size();
    p.drawStaticText(QPointF(cell.x() + (cell.width() - sz.width()) / 2,
                             cell.y() + (cell.height() - sz.height()) / 2),
                     t);
}

// Weekends, today, the lines, the month edges.
void CalendarView::paint_grid(QPainter& p, const Sight& v) {
    const int W = v.width, bottom = v.bottom;
    p.setClipRect(QRect(name_w_, head_h_, W - name_w_, bottom - head_h_));
    for (int d = v.d0; d < v.d1; ++d) {
        const std::int64_t day = range_.first + d;
        if (d == v.today)
            p.fillRect(day_x(d), head_h_, day_w_, bottom - head_h_, TODAY_BG);
        else if (weekday(day) >= 5)
            p.fillRect(day_x(d), head_h_, day_w_, bottom - head_h_, WEEKEND_BG);
    }
    p.setPen(GRID_LINE);
    for (int d = v.d0; d < v.d1; ++d) p.drawLine(day_x(d), head_h_, day_x(d), bottom);
    for (int r = v.r0; r < v.r1; ++r)
        p.drawLine(name_w_, row_y(v, r + 1) - 1, W, row_y(v, r + 1) - 1);
    if (v.today >= v.d0 && v.today < v.d1) {
        p.setPen(QPen(TODAY_LINE, 2));
        const int x = day_x(static_cast<int>(v.today)) + day_w_ / 2;
        p.drawLine(x, head_h_, x, bottom);
    }
    p.setPen(QPen(v.subtle, 1));
    for (int d = std::max(v.d0, 1); d < v.d1; ++d)
        if (date_of_serial(range_.first + d).day == 1)
            p.drawLine(day_x(d), head_h_, day_x(d), bottom);
}

// The bars of the rows in sight, each with its guest where it fits.
void CalendarView::paint_bars(QPainter& p, const Sight& v) {
    const int W = v.width;
    const std::vector<CalendarBar> bars = bars_in_sight();
    const double half = day_w_ / 2.0;
    const double left = name_w_ - v.hs;
    const int min_label = fontMetrics().horizontalAdvance(QStringLiteral("Ab\u2026"));
    p.setRenderHint(QPainter::Antialiasing, true);
    for (const CalendarBar& b : bars) {
        double x0 = left + b.x0 * half, x1 = left + b.x1 * half;
        if (x1 < name_w_ || x0 > W) continue;
        // A bar cut by the range runs off the edge without a rounded end.
        if (b.cut_left) x0 -= 6;
        if (b.cut_right) x1 += 6;
        // Colliding stays share the row's height, one lane each.
        const double lane_h = (row_h_ - 7.0) / b.lanes;
        const double y = row_y(v, v.r0 + b.row) + 3 + b.lane * lane_h;
        const QRectF rect(x0 + 1, y + (b.lanes > 1 ? 0.5 : 1), std::max(1.0, x1 - x0 - 2),
                          lane_h - (b.lanes > 1 ? 1 : 2));
        const QColor c = b.overlap ? overlap_qcolor() : stay_qcolor(b.colour);
        p.setBrush(c);
        p.setPen(QPen(b.overlap ? QColor(0x7f, 0x1d, 0x1d) : c.darker(130), b.overlap ? 2 : 1));
        p.drawRoundedRect(rect, 4, 4);
        const double tx0 = std::max(rect.left() + 5, static_cast<double>(name_w_) + 3);
        const double tx1 = std::min(rect.right() - 4, static_cast<double>(W));
        const int tw = static_cast<int>(tx1 - tx0);
        // No label where not even two letters fit.
        if (tw < min_label) continue;
        p.setPen(Qt::white);
        const bool small = b.lanes > 1;
        if (small) {
            // Half-height lanes take a smaller type.
            QFont f = font();
            f.setPixelSize(std::max(8, static_cast<int>(rect.height()) - 1));
            p.setFont(f);
        }
        const QStaticText& t = label_text(b, tw, small, p.fontMetrics());
        p.drawStaticText(QPointF(tx0, rect.top() + (rect.height() - t.size().height()) / 2), t);
        if (small) p.setFont(font());
    }
    p.setRenderHint(QPainter::Antialiasing, false);
}

// Month names, day numbers, weekday letters.
void CalendarView::paint_heading(QPainter& p, const Sight& v) {
    const int W = v.width, line_h = v.line_h;
    p.setClipRect(QRect(name_w_, 0, W - name_w_, head_h_));
    p.fillRect(name_w_, 0, W - name_w_, head_h_, HEAD_BG);
    for (int d = v.d0; d < v.d1; ++d) {
        const std::int64_t day = range_.first + d;
        const Date dt = date_of_serial(day);
        const QRect num(day_x(d), line_h, day_w_, line_h);
        const QRect wd(day_x(d), 2 * line_h, day_w_, line_h);
        if (d == v.today) {
            p.fillRect(QRect(day_x(d), line_h, day_w_, 2 * line_h + 2), v.navy);
            p.setPen(Qt::white);
        } else {
            p.setPen(weekday(day) >= 5 ? v.subtle : v.navy);
        }
        draw_centred(p, num, fixed_text(QString::number(dt.day)));
        draw_centred(p, wd, fixed_text(QString::fromUtf8(weekday_letter(day))));
    }
    // Each month's name stays in sight while any of its days is.
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(v.navy);
    int d = 0;
    while (d < range_.days) {
        const Date dt = date_of_serial(range_.first + d);
        const int len = std::min(range_.days - d, days_in_month(dt.year, dt.month) - dt.day + 1);
        const int xa = day_x(d), xb = day_x(d + len);
        if (xb > name_w_ && xa < W) {
            const int tx = std::max(xa, name_w_) + 6;
            p.drawText(QRect(tx, 0, std::max(0, xb - tx - 4), line_h + 2),
                       Qt::AlignLeft | Qt::AlignVCenter,
                       QString::fromUtf8(month_name(dt.month)) + " " + QString::number(dt.year));
            if (d > 0) {
                p.setPen(v.subtle);
                p.drawLine(xa, 0, xa, head_h_);
                p.setPen(v.navy);
            }
        }
        d += len;
    }
    p.setFont(font());
    p.setPen(GRID_LINE);
    p.drawLine(name_w_, head_h_ - 1, W, head_h_ - 1);
}

// The names, fixed at the left.
void CalendarView::paint_names(QPainter& p, const Sight& v) {
    const QFontMetrics fm = fontMetrics();
    p.setClipRect(QRect(0, head_h_, name_w_, v.bottom - head_h_));
    for (int r = v.r0; r < v.r1; ++r) {
        const int y = row_y(v, r);
        p.fillRect(0, y, name_w_, row_h_, r % 2 ? ROW_ALT : QColor(Qt::white));
        p.setPen(v.navy);
        const QStaticText& t = name_text(rows_[static_cast<std::size_t>(r)], fm);
        p.drawStaticText(QPointF(8, y + (row_h_ - t.size().height()) / 2), t);
        p.setPen(GRID_LINE);
        p.drawLine(0, y + row_h_ - 1, name_w_, y + row_h_ - 1);
    }
}

// The corner over the names, and the column's edge.
void CalendarView::paint_corner(QPainter& p, const Sight& v) {
    p.setClipping(false);
    p.fillRect(0, 0, name_w_, head_h_, HEAD_BG);
    p.setPen(v.subtle);
    p.drawText(QRect(8, 2 * v.line_h, name_w_ - 14, v.line_h), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("Appartamento"));
    p.setPen(QColor(0xb8, 0xc2, 0xd0));
    p.drawLine(name_w_ - 1, 0, name_w_ - 1, v.bottom + foot_h_);
    p.drawLine(0, head_h_ - 1, name_w_, head_h_ - 1);
}

// The occupied count of each day, fixed at the bottom.
void CalendarView::paint_counts(QPainter& p, const Sight& v) {
    const int W = v.width, bottom = v.bottom;
    p.fillRect(0, bottom, W, foot_h_, HEAD_BG);
    p.setPen(QColor(0xb8, 0xc2, 0xd0));
    p.drawLine(0, bottom, W, bottom);
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(v.navy);
    p.drawText(QRect(8, bottom, name_w_ - 14, foot_h_), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("Appartamenti occupati"));
    p.setFont(font());
    p.setClipRect(QRect(name_w_, bottom, W - name_w_, foot_h_));
    const std::vector<int>& occupied = occupancy();
    for (int d = v.d0; d < v.d1; ++d) {
        const QRect cell(day_x(d), bottom, day_w_, foot_h_);
        if (d == v.today) p.fillRect(cell.adjusted(0, 1, 0, 0), TODAY_BG);
        p.setPen(v.navy);
        if (static_cast<std::size_t>(d) < occupied.size())
            draw_centred(p, cell,
                         fixed_text(QString::number(occupied[static_cast<std::size_t>(d)])));
    }
}

CalendarView::Hit CalendarView::hit(QPoint pt) const {
    Hit h;
    const CalendarIndex* idx = index();
    if (!idx || range_.days <= 0) return h;
    if (pt.x() < name_w_ || pt.y() < head_h_ || pt.y() >= grid_bottom()) return h;
    const int gx = pt.x() - name_w_ + horizontalScrollBar()->value();
    const int gy = pt.y() - head_h_ + verticalScrollBar()->value();
    const int row = gy / row_h_;
    const int d = gx / day_w_;
    if (row < 0 || row >= static_cast<int>(rows_.size()) || d < 0 || d >= range_.days) return h;
    h.row = row;
    h.day = range_.first + d;
    const std::vector<CalendarBar> bars =
        calendar_bars(*idx, *snap_, {rows_[static_cast<std::size_t>(row)]}, range_, OverlapTest());
    // Where stays collide, the lane under the point decides.
    const double x = gx * 2.0 / day_w_;
    const double in_row = gy - row * row_h_ - 3.0;
    for (const CalendarBar& b : bars) {
        if (x < b.x0 || x >= b.x1) continue;
        const double lane_h = (row_h_ - 7.0) / b.lanes;
        if (b.lanes > 1 && static_cast<int>(std::floor(in_row / lane_h)) != b.lane) continue;
        h.pos = b.pos;
    }
    return h;
}

std::pair<int, int> CalendarView::rows_in_sight() const {
    const int vs = verticalScrollBar()->value();
    const int r0 = std::max(0, vs / row_h_);
    const int r1 = std::min(static_cast<int>(rows_.size()),
                            (vs + std::max(0, grid_bottom() - head_h_)) / row_h_ + 1);
    return {r0, std::max(r0, r1)};
}

std::vector<CalendarBar> CalendarView::bars_in_sight() const {
    const CalendarIndex* idx = index();
    if (!idx) return {};
    const auto [r0, r1] = rows_in_sight();
    const std::vector<int> in_sight(rows_.begin() + r0, rows_.begin() + r1);
    return calendar_bars(*idx, *snap_, in_sight, range_, overlap_);
}

std::optional<QPoint> CalendarView::bar_point(std::int64_t booking_id) const {
    const int vs = verticalScrollBar()->value();
    const int r0 = rows_in_sight().first;
    for (const CalendarBar& b : bars_in_sight()) {
        if (snap_->bookings[b.pos].id != booking_id) continue;
        const double half = day_w_ / 2.0;
        const int x =
            static_cast<int>(name_w_ - horizontalScrollBar()->value() + (b.x0 + b.x1) * half / 2.0);
        const double lane_h = (row_h_ - 7.0) / b.lanes;
        const int y =
            static_cast<int>(head_h_ + (r0 + b.row) * row_h_ - vs + 3 + (b.lane + 0.5) * lane_h);
        if (x < name_w_ || x >= viewport()->width() || y >= grid_bottom()) return std::nullopt;
        return QPoint(x, y);
    }
    return std::nullopt;
}

std::optional<QPoint> CalendarView::cell_point(int row, std::int64_t day) const {
    const std::int64_t d = day - range_.first;
    if (row < 0 || row >= static_cast<int>(rows_.size()) || d < 0 || d >= range_.days)
        return std::nullopt;
    const QPoint pt(day_x(static_cast<int>(d)) + day_w_ / 2,
                    head_h_ + row * row_h_ - verticalScrollBar()->value() + row_h_ / 2);
    if (pt.x() < name_w_ || pt.x() >= viewport()->width() || pt.y() < head_h_ ||
        pt.y() >= grid_bottom())
        return std::nullopt;
    return pt;
}

bool CalendarView::viewportEvent(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* he = static_cast<QHelpEvent*>(e);
        const QPoint pt = he->pos();
        QString text;
        if (Hit h = hit(pt); h.pos) {
            text = q(stay_tooltip(snap_->bookings[*h.pos]));
        } else if (index() && pt.x() < name_w_ && pt.y() >= head_h_ && pt.y() < grid_bottom()) {
            const int row = (pt.y() - head_h_ + verticalScrollBar()->value()) / row_h_;
            if (row >= 0 && row < static_cast<int>(rows_.size())) {
                const CalendarRow& r =
                    index()->rows()[static_cast<std::size_t>(rows_[static_cast<std::size_t>(row)])];
                if (r.name) text = q(*r.name);
            }
        } else if (index() && pt.y() >= grid_bottom() && pt.y() < grid_bottom() + foot_h_ &&
                   pt.x() >= name_w_) {
            const int d = (pt.x() - name_w_ + horizontalScrollBar()->value()) / day_w_;
            const std::vector<int>& occupied = occupancy();
            if (d >= 0 && static_cast<std::size_t>(d) < occupied.size())
                text = QStringLiteral("%1: %2 su %3 appartamenti occupati")
                           .arg(q(iso_date(date_of_serial(range_.first + d))))
                           .arg(occupied[static_cast<std::size_t>(d)])
                           .arg(rows_.size());
        }
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(he->globalPos(), text, viewport());
        return true;
    }
    return QAbstractScrollArea::viewportEvent(e);
}

void CalendarView::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const Hit h = hit(e->position().toPoint());
    if (h.row < 0) return;
    if (h.pos) {
        emit booking_activated(snap_->bookings[*h.pos].id);
        return;
    }
    const std::int64_t pid =
        index()
            ->rows()[static_cast<std::size_t>(rows_[static_cast<std::size_t>(h.row)])]
            .property_id;
    emit free_day_activated(pid, h.day);
}

}  // namespace rr
