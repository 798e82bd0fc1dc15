#include "ui/tabs/calendar_tab.h"

#include <QComboBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/dates.h"
#include "base/names.h"
#include "base/numbers.h"
#include "model/overlaps.h"
#include "ui/frame/style.h"
#include "ui/frame/tab_context.h"
#include "ui/widgets/calendar_view.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/widgets.h"

namespace rr {

namespace {

const char* const ONE_MONTH = "1 mese";
const char* const THREE_MONTHS = "3 mesi";

// A swatch and its text.
QWidget* legend_item(QWidget* parent, const QColor& c, const QString& text) {
    auto* box = new QWidget(parent);
    auto* lay = new QHBoxLayout(box);
    lay->setContentsMargins(0, 0, 10, 0);
    lay->setSpacing(5);
    auto* swatch = new QLabel(box);
    swatch->setFixedSize(14, 14);
    swatch->setStyleSheet(
        QStringLiteral("background: %1; border: 1px solid %2; border-radius: 3px;")
            .arg(c.name(), c.darker(130).name()));
    lay->addWidget(swatch);
    auto* label = new QLabel(text, box);
    label->setObjectName(style::SECONDARY);
    lay->addWidget(label);
    return box;
}

}  // namespace

CalendarTab::CalendarTab(TabContext& ctx, QWidget* parent)
    : Tab(ctx, QStringLiteral("Calendario"), parent) {
    const Date t = today();
    year_ = t.year;
    month_ = t.month;
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(10, 8, 10, 8);
    lay->setSpacing(6);
    build_bar();
    build_legend();
    view = new CalendarView(this);
    lay->addWidget(view, 1);
    connect(view, &CalendarView::booking_activated, this,
            [this](std::int64_t id) { open_booking(id); });
    connect(view, &CalendarView::free_day_activated, this,
            [this](std::int64_t pid, std::int64_t day) {
                const std::string* name = snap_ ? snap_->property_name(pid) : nullptr;
                if (name) this->ctx().open_new_booking(*name, date_of_serial(day));
            });
}

void CalendarTab::build_bar() {
    auto* bar_box = new QWidget(this);
    auto* bar = new FlowLayout(bar_box, 6, 4);
    prop_cb = dropdown(bar_box, 28);
    prop_cb->addItem(QString::fromUtf8(ALL));
    bar->addWidget(labelled(bar_box, QStringLiteral("Appartamento:"), prop_cb));
    period_cb = dropdown(bar_box, 8);
    period_cb->addItem(QString::fromUtf8(ONE_MONTH));
    period_cb->addItem(QString::fromUtf8(THREE_MONTHS));
    bar->addWidget(labelled(bar_box, QStringLiteral("Periodo:"), period_cb));
    prev_button = new QPushButton(QStringLiteral("Mese precedente"), bar_box);
    today_button = new QPushButton(QStringLiteral("Oggi"), bar_box);
    next_button = new QPushButton(QStringLiteral("Mese successivo"), bar_box);
    for (auto* b : {prev_button, today_button, next_button}) bar->addWidget(b);
    title_label = new QLabel(bar_box);
    title_label->setObjectName(style::HEADING);
    QFont f(QString::fromUtf8(style::FONT), 11);
    f.setBold(true);
    title_label->setFont(f);
    title_label->setContentsMargins(12, 0, 0, 0);
    bar->addWidget(title_label);
    static_cast<QVBoxLayout*>(layout())->addWidget(bar_box);
    ctx().add_selector(prop_cb, Choices::all_and_names);
    remember(QStringLiteral("calendar/property"), prop_cb);
    remember(QStringLiteral("calendar/period"), period_cb);

    connect(prop_cb, &QComboBox::activated, this, [this] { redraw(); });
    connect(period_cb, &QComboBox::activated, this, [this] { redraw(); });
    connect(prev_button, &QPushButton::clicked, this, [this] { change_month(-1); });
    connect(next_button, &QPushButton::clicked, this, [this] { change_month(1); });
    connect(today_button, &QPushButton::clicked, this, [this] { go_today(); });
}

void CalendarTab::build_legend() {
    auto* box = new QWidget(this);
    auto* flow = new FlowLayout(box, 4, 2);
    for (int i = 0; i < STAY_COLOURS; ++i) {
        auto c = static_cast<StayColour>(i);
        flow->addWidget(legend_item(box, stay_qcolor(c), QString::fromUtf8(stay_colour_label(c))));
    }
    flow->addWidget(legend_item(box, overlap_qcolor(), QString::fromUtf8(OVERLAP_LABEL)));
    static_cast<QVBoxLayout*>(layout())->addWidget(box);
}

void CalendarTab::set_overlap_source(OverlapSource source) {
    overlap_source_ = std::move(source);
    snap_.reset();  // worked out again at the next draw
    index_.reset();
    if (!stale()) redraw();
}

int CalendarTab::months() const {
    return period_cb->currentText() == QString::fromUtf8(THREE_MONTHS) ? 3 : 1;
}

CalendarView* CalendarTab::calendar_view() {
    ensure_drawn();
    return view;
}

void CalendarTab::change_month(int delta) {
    std::tie(year_, month_) = step_month(year_, month_, delta);
    redraw();
}

void CalendarTab::open_booking(std::int64_t id) {
    if (!ctx().show_booking(id))
        ctx().warning(this, QStringLiteral("Prenotazioni"),
                      QStringLiteral("La prenotazione %1 non esiste più.").arg(id));
}

void CalendarTab::go_today() {
    const Date t = today();
    year_ = t.year;
    month_ = t.month;
    redraw();
    view->scroll_to_day(t.serial());
}

const CalendarIndex& CalendarTab::index() {
    if (!index_) {
        index_ = std::make_unique<CalendarIndex>(CalendarIndex::build(*snap_));
        if (overlap_source_) overlap_ids_ = overlap_source_(*snap_, *index_);
    }
    return *index_;
}

void CalendarTab::draw(const std::shared_ptr<const Snapshot>& snap) {
    if (snap != snap_) {
        view->clear();
        index_.reset();
        overlap_ids_.clear();
        snap_ = snap;
    }
    // One row per property, in the snapshot's order, as the index has them.
    std::vector<int> rows;
    const QString choice = prop_cb->currentText();
    if (choice.isEmpty() || choice == QString::fromUtf8(ALL)) {
        rows.reserve(snap->properties.size());
        for (std::size_t i = 0; i < snap->properties.size(); ++i)
            rows.push_back(static_cast<int>(i));
    } else if (auto pid = ctx().prop_id(choice)) {
        for (std::size_t i = 0; i < snap->properties.size(); ++i)
            if (whole(snap->properties[i].get("id")) == *pid) rows.push_back(static_cast<int>(i));
    }
    const int count = months();
    title_label->setText(q(calendar_title(year_, month_, count)));
    view->show_days(
        snap_.get(), [this]() -> const CalendarIndex& { return index(); }, std::move(rows),
        [this](std::int64_t id) {
            if (!overlap_source_) return snap_->overlaps().in_open_pair(id);
            index();
            return overlap_ids_.count(id) > 0;
        },
        calendar_months(year_, month_, count), snap->today.serial());
}

void CalendarTab::release() {
    view->clear();
    index_.reset();
    overlap_ids_.clear();
    snap_.reset();
}

}  // namespace rr
