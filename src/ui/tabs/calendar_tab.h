// The "Calendario" tab: every apartment's nights of one or three months at a
// glance, coloured by channel, with the apartments occupied on each day.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_set>

#include "model/calendar.h"
#include "ui/frame/tab.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace rr {

class CalendarView;

class CalendarTab : public Tab {
    Q_OBJECT

  public:
    CalendarTab(TabContext& ctx, QWidget* parent);

    // The bars drawn in red are the bookings of the snapshot's overlapping
    // pairs still to be checked; a test may give its own ids instead, worked
    // out once per snapshot.
    using OverlapSource =
        std::function<std::unordered_set<std::int64_t>(const Snapshot&, const CalendarIndex&)>;
    void set_overlap_source(OverlapSource source);

    // The bookings tab with this booking selected and loaded in its form;
    // a warning when it is gone since the calendar was drawn.
    void open_booking(std::int64_t id);

    // The first month shown.
    int year() const { return year_; }
    int month() const { return month_; }
    // Months shown: 1 or 3.
    int months() const;

    // The view, drawn from the current data.
    CalendarView* calendar_view();

    QComboBox* prop_cb = nullptr;
    QComboBox* period_cb = nullptr;
    QPushButton* prev_button = nullptr;
    QPushButton* today_button = nullptr;
    QPushButton* next_button = nullptr;
    QLabel* title_label = nullptr;
    CalendarView* view = nullptr;

  public slots:
    void change_month(int delta);
    void go_today();

  protected:
    void draw(const std::shared_ptr<const Snapshot>& snap) override;
    void release() override;

  private:
    void build_bar();
    void build_legend();
    // The stays of the snapshot in hand, and the overlapping ones, worked
    // out on first use.
    const CalendarIndex& index();

    OverlapSource overlap_source_;
    std::shared_ptr<const Snapshot> snap_;
    std::unique_ptr<CalendarIndex> index_;
    std::unordered_set<std::int64_t> overlap_ids_;
    int year_ = 0;
    int month_ = 0;
};

}  // namespace rr
