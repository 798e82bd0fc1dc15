// The occupancy calendar's one painted view: apartments down, days across,
// the names fixed at the left, the days' heading fixed at the top and the
// occupied count fixed at the bottom. It paints only the rows and days in
// sight; the geometry comes from the core's calendar layout.
#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QHash>
#include <QPoint>
#include <QRect>
#include <QStaticText>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "model/calendar.h"

class QPainter;

namespace rr {

QColor stay_qcolor(StayColour c);
QColor overlap_qcolor();

class CalendarView : public QAbstractScrollArea {
    Q_OBJECT

  public:
    explicit CalendarView(QWidget* parent);

    // Gives the stays of the snapshot shown, asked for only when the view
    // first needs them (a hidden calendar never does).
    using IndexSource = std::function<const CalendarIndex&()>;

    // What to show. snap and what index gives must outlive the view's use
    // of them (until clear()); rows: indexes into the index's rows (the
    // snapshot's properties), top to bottom; today: a day serial.
    void show_days(const Snapshot* snap, IndexSource index, std::vector<int> rows,
                   OverlapTest overlap, const CalendarRange& range, std::int64_t today);
    void clear();

    const CalendarRange& range() const { return range_; }
    const std::vector<int>& rows() const { return rows_; }
    // Apartments occupied on each day of the range.
    const std::vector<int>& occupancy() const;

    // Scrolls so that the day (a serial) is in sight, when it is in the range.
    void scroll_to_day(std::int64_t day);

    // Geometry, in viewport coordinates.
    int name_width() const { return name_w_; }
    int heading_height() const { return head_h_; }
    int row_height() const { return row_h_; }
    int day_width() const { return day_w_; }
    // The bars of the rows in sight, as painted (row: place among them).
    std::vector<CalendarBar> bars_in_sight() const;
    // The first row in sight and the end of the rows in sight.
    std::pair<int, int> rows_in_sight() const;
    // The centre of a booking's bar in sight, if any.
    std::optional<QPoint> bar_point(std::int64_t booking_id) const;
    // The centre of a day cell of a row in sight, if any.
    std::optional<QPoint> cell_point(int row, std::int64_t day) const;

    struct Hit {
        int row = -1;                      // place in rows(), -1 off the grid
        std::int64_t day = 0;              // serial
        std::optional<std::uint32_t> pos;  // the bar's booking, in the snapshot
    };
    Hit hit(QPoint p) const;

  signals:
    void booking_activated(std::int64_t booking_id);
    void free_day_activated(std::int64_t property_id, std::int64_t day);

  protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* e) override;

  private:
    // What one paint covers: the days and rows in sight, the scroll, the
    // colours and the heading's line height all its steps share.
    struct Sight {
        int width = 0;           // of the viewport
        int hs = 0, vs = 0;      // the scroll bars' values
        int bottom = 0;          // top of the occupancy row
        int d0 = 0, d1 = 0;      // day indices in sight, d1 past the last
        int r0 = 0, r1 = 0;      // rows in sight, r1 past the last
        std::int64_t today = 0;  // today's day index
        int line_h = 0;          // one of the heading's three lines
        QColor navy, subtle;
    };
    void paint_grid(QPainter& p, const Sight& v);
    void paint_bars(QPainter& p, const Sight& v);
    void paint_heading(QPainter& p, const Sight& v);
    void paint_names(QPainter& p, const Sight& v);
    void paint_corner(QPainter& p, const Sight& v);
    void paint_counts(QPainter& p, const Sight& v);
    int row_y(const Sight& v, int row) const;  // top of a row in the viewport
    static void draw_centred(QPainter& p, const QRect& cell, const QStaticText& t);

    void update_metrics();
    void update_scrollbars();
    int grid_bottom() const;  // top of the occupancy row
    int day_x(int day_index) const;
    // Texts drawn at every paint, laid out once: short fixed ones (day
    // numbers, letters, counts), the apartments' names at the column's
    // width, the guests' names at their bars' widths.
    const QStaticText& fixed_text(const QString& s);
    const QStaticText& name_text(int row, const QFontMetrics& fm);
    const QStaticText& label_text(const CalendarBar& b, int width, bool small,
                                  const QFontMetrics& fm);
    void forget_texts();

    // The index, from the source on first use; null when nothing is shown.
    const CalendarIndex* index() const;

    const Snapshot* snap_ = nullptr;
    IndexSource index_of_;
    mutable const CalendarIndex* index_ = nullptr;
    std::vector<int> rows_;
    OverlapTest overlap_;
    CalendarRange range_;
    std::int64_t today_ = 0;
    mutable std::optional<std::vector<int>> occupancy_;

    QHash<QString, QStaticText> fixed_;
    QHash<int, QStaticText> names_;
    QHash<quint64, QStaticText> labels_;
    int names_width_ = 0;

    int name_w_ = 240;
    int head_h_ = 40;
    int row_h_ = 26;
    int foot_h_ = 26;
    int day_w_ = 30;
};

}  // namespace rr
