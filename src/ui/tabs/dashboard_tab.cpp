#include "ui/tabs/dashboard_tab.h"

#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>
#include <optional>

#ifdef RR_HAVE_CHARTS
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QPainter>
#endif

#include "base/dates.h"
#include "base/names.h"
#include "base/numbers.h"
#include "ui/frame/style.h"
#include "ui/frame/tab_context.h"
#include "ui/frame/tab_host.h"
#include "ui/widgets/card_row.h"
#include "ui/widgets/filter_bar.h"
#include "ui/widgets/widgets.h"
#include "ui/windows/overlap_banner.h"

namespace rr {

namespace {

// The whole dashboard as made on the loading worker, with the choices it
// was made for.
struct FirstView {
    std::string property;
    DashboardFields fields;
    DashboardView view;
};

bool same_fields(const DashboardFields& a, const DashboardFields& b) {
    return a.kind == b.kind && a.month == b.month && a.year == b.year;
}

QString font_css(int pt, const char* colour) {
    return QStringLiteral(
               "font-family: \"%1\"; font-size: %2pt; font-weight: bold; color: %3;"
               " background: transparent; border: none;")
        .arg(QString::fromUtf8(style::FONT))
        .arg(pt)
        .arg(QString::fromUtf8(colour));
}

QLabel* bold_label(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f(QString::fromUtf8(style::FONT), 10);
    f.setBold(true);
    l->setFont(f);
    l->setStyleSheet(font_css(10, style::NAVY));
    return l;
}

const QString TITLE = QStringLiteral("Dashboard");

// A selector as wide as its characters while the bar has room, narrower
// down to min_chars when the window is small.
void shrinkable(QComboBox* c, int chars, int min_chars) {
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setMinimumContentsLength(chars);
    c->setMinimumWidth(char_width(c, min_chars) + 28);
    c->setMaximumWidth(QWIDGETSIZE_MAX);
    c->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

}  // namespace

DashboardTab::DashboardTab(TabContext& context, QWidget* parent) : Tab(context, TITLE, parent) {
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(10, 8, 10, 8);
    lay->setSpacing(8);
    build_bar();

    cards = new CardRow(this);
    cards->setObjectName(QStringLiteral("cards"));
    lay->addWidget(cards);
    // The second row: four cards over the whole width, each with its title
    // and value on one line.
    occupancy_cards = new CardRow(this, CardRow::Shape::inline_, 15);
    occupancy_cards->setObjectName(QStringLiteral("occupancyCards"));
    for (std::size_t i = 0; i < OCCUPANCY_LINES; ++i) occupancy_cards->add_card({}, {});
    lay->addWidget(occupancy_cards);
    overlap_banner = new OverlapBanner(ctx(), this);
    lay->addWidget(overlap_banner);

    build_halves();

    if (auto* host = dynamic_cast<TabHost*>(&ctx()))
        host->prepare_first_draw(*this, [self = QPointer<DashboardTab>(this)]() {
            if (!self) return TabHost::FirstDraw();
            return TabHost::FirstDraw([property = u(self->dcombo->currentText()),
                                       f = self->fields()](const Snapshot& snap) {
                return std::make_shared<const FirstView>(
                    FirstView{property, f, dashboard_view(snap, property, f)});
            });
        });
}

void DashboardTab::build_bar() {
    FilterBar fb = filter_bar(this, QString::fromUtf8(ALL), [this] { refresh_dash(); });
    dcombo = fb.combo;
    dcombo->setObjectName(QStringLiteral("dcombo"));
    shrinkable(dcombo, 30, 16);
    ctx().add_selector(dcombo, Choices::all_and_names);

    fb.add_spacing(6);
    fb.add(bold_label(QStringLiteral("Periodo:"), fb.bar));
    dperiod_cb = new QComboBox(fb.bar);
    dperiod_cb->setObjectName(QStringLiteral("dperiod_cb"));
    dperiod_cb->setEditable(false);
    shrinkable(dperiod_cb, 17, 13);
    for (const char* k : {PERIOD_TOTAL, PERIOD_YEAR, PERIOD_MONTH})
        dperiod_cb->addItem(QString::fromUtf8(k));
    fb.add(dperiod_cb);

    fb.add_spacing(6);
    fb.add(new QLabel(QStringLiteral("Mese:"), fb.bar));
    dmonth_cb = new QComboBox(fb.bar);
    dmonth_cb->setObjectName(QStringLiteral("dmonth_cb"));
    dmonth_cb->setEditable(false);
    dmonth_cb->setFixedWidth(char_width(dmonth_cb, 7) + 28);
    for (int m = 1; m <= 12; ++m) dmonth_cb->addItem(QString::number(m));
    const Date now = today();
    dmonth_cb->setCurrentIndex(now.month - 1);
    fb.add(dmonth_cb);

    fb.add_spacing(6);
    fb.add(new QLabel(QStringLiteral("Anno:"), fb.bar));
    dyear = new QLineEdit(fb.bar);
    dyear->setObjectName(QStringLiteral("dyear"));
    dyear->setFixedWidth(char_width(dyear, 8) + 12);
    dyear->setText(QString::number(now.year));
    fb.add(dyear);

    fb.add_spacing(6);
    refresh_button = new QPushButton(QStringLiteral("Aggiorna"), fb.bar);
    refresh_button->setObjectName(QStringLiteral("dashRefresh"));
    csv_button = new QPushButton(QStringLiteral("Esporta CSV"), fb.bar);
    csv_button->setObjectName(QStringLiteral("dashCsv"));
    pdf_button = new QPushButton(QStringLiteral("Esporta PDF"), fb.bar);
    pdf_button->setObjectName(QStringLiteral("dashPdf"));
    for (auto* b : {refresh_button, csv_button, pdf_button}) fb.add(b);
    remember(QStringLiteral("dashboard/property"), dcombo);
    remember(QStringLiteral("dashboard/period"), dperiod_cb);
    remember(QStringLiteral("dashboard/month"), dmonth_cb);
    remember(QStringLiteral("dashboard/year"), dyear);
    static_cast<QVBoxLayout*>(layout())->addWidget(fb.bar);

    connect(dperiod_cb, &QComboBox::activated, this, [this] { refresh_dash(); });
    connect(dmonth_cb, &QComboBox::activated, this, [this] { refresh_dash(); });
    connect(refresh_button, &QPushButton::clicked, this, [this] { refresh_dash(); });
    connect(csv_button, &QPushButton::clicked, this,
            [this] { run([this] { ctx().export_report("dashboard", summary_rows()); }); });
    connect(pdf_button, &QPushButton::clicked, this, [this] {
        run([this] {
            ExportRequest r;
            r.kind = "dashboard";
            const auto [month, year] = dashboard_period_filters();
            r.label = dashboard_period_label();
            r.rows = summary_rows();
            r.filter = PeriodFilter{u(dcombo->currentText()), month, year};
            ctx().export_pdf_report(r);
        });
    });
}

void DashboardTab::build_halves() {
    auto* halves = new QHBoxLayout();
    halves->setSpacing(12);

    auto* left = new QVBoxLayout();
    left->setSpacing(4);
    left->addWidget(bold_label(QStringLiteral("Riepilogo periodo selezionato"), this));
    rep_model = new TextTableModel({{"Voce", 390, false}, {"Valore", 150, true}});
    rep = text_table(this, rep_model);
    rep->setObjectName(QStringLiteral("rep"));
    left->addWidget(rep, 1);

    auto* right = new QVBoxLayout();
    right->setSpacing(4);
    months_title = bold_label(QStringLiteral("Guadagni divisi per mese"), this);
    months_title->setObjectName(QStringLiteral("months_title"));
    right->addWidget(months_title);
    const auto& cols = dashboard_month_columns();
    dmonthly_model = new TextTableModel({cols.begin(), cols.end()});
    dmonthly = text_table(this, dmonthly_model, {0});
    dmonthly->setObjectName(QStringLiteral("dmonthly"));
    // Its amounts whole: the summary beside it gives way.
    if (auto* fit = dmonthly->findChild<ColumnFit*>(QString(), Qt::FindDirectChildrenOnly))
        fit->claim_width();
    right->addWidget(dmonthly, 1);
    build_chart(this, right);

    halves->addLayout(left, 1);
    halves->addLayout(right, 1);
    static_cast<QVBoxLayout*>(layout())->addLayout(halves, 1);
}

void DashboardTab::build_chart([[maybe_unused]] QWidget* parent,
                               [[maybe_unused]] QVBoxLayout* into) {
#ifdef RR_HAVE_CHARTS
    chart = new QChart();
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->setBackgroundRoundness(0);
    chart->legend()->setAlignment(Qt::AlignBottom);
    const auto& names = chart_series_names();
    gross_set = new QBarSet(QString::fromUtf8(names[0]));
    gross_set->setColor(QColor(QString::fromUtf8(style::NAVY)));
    net_set = new QBarSet(QString::fromUtf8(names[1]));
    net_set->setColor(QColor(QStringLiteral("#19a974")));
    // Last year's gross in a pale tint of this year's, so the two compare
    // at a glance without taking the eye.
    last_year_set = new QBarSet(QString::fromUtf8(names[2]));
    last_year_set->setColor(QColor(QStringLiteral("#9fb3cf")));
    for (int i = 0; i < 12; ++i) {
        gross_set->append(0);
        net_set->append(0);
        last_year_set->append(0);
    }
    auto* series = new QBarSeries();
    series->append(gross_set);
    series->append(net_set);
    series->append(last_year_set);
    chart->addSeries(series);

    x_axis_ = new QBarCategoryAxis();
    chart->addAxis(x_axis_, Qt::AlignBottom);
    series->attachAxis(x_axis_);
    y_axis_ = new QCategoryAxis();
    y_axis_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // A small chart elides its labels to "..." by default: an amount or a
    // month must stay readable, the plot gives way instead.
    x_axis_->setTruncateLabels(false);
    y_axis_->setTruncateLabels(false);
    chart->addAxis(y_axis_, Qt::AlignLeft);
    series->attachAxis(y_axis_);

    chart_view = new QChartView(chart, parent);
    chart_view->setObjectName(QStringLiteral("dchart"));
    chart_view->setRenderHint(QPainter::Antialiasing);
    chart_view->setMinimumHeight(220);
    chart_view->setStyleSheet(
        QStringLiteral("QChartView { background: white; border: 1px solid #d6dde8; }"));
    into->addWidget(chart_view, 1);
    draw_chart(dashboard_chart({}, today().year));
#endif
}

void DashboardTab::draw_chart(const DashboardChart& c) {
    chart_ = c;
#ifdef RR_HAVE_CHARTS
    QStringList months;
    for (const auto& m : c.months) months << q(m);
    if (x_axis_->categories() != months) {
        x_axis_->clear();
        x_axis_->append(months);
    }
    x_axis_->setTitleText(QString::number(c.year));
    for (int i = 0; i < 12; ++i) {
        gross_set->replace(i, c.gross[static_cast<std::size_t>(i)]);
        net_set->replace(i, c.net[static_cast<std::size_t>(i)]);
        last_year_set->replace(i, c.gross_last_year[static_cast<std::size_t>(i)]);
    }
    for (const QString& l : y_axis_->categoriesLabels()) y_axis_->remove(l);
    y_axis_->setStartValue(c.axis_min);
    for (std::size_t i = 0; i < c.ticks.size(); ++i)
        y_axis_->append(q(c.tick_labels[i]), c.ticks[i]);
    y_axis_->setRange(c.axis_min, c.axis_max);
#endif
}

DashboardFields DashboardTab::fields() const {
    return DashboardFields{u(dperiod_cb->currentText()), u(dmonth_cb->currentText()),
                           u(dyear->text())};
}

void DashboardTab::apply_corrections(const DashboardPeriod& p) {
    if (p.set_year) dyear->setText(q(*p.set_year));
    if (p.set_month) {
        QSignalBlocker block(dmonth_cb);
        dmonth_cb->setCurrentIndex(dmonth_cb->findText(q(*p.set_month)));
    }
}

std::pair<std::string, std::string> DashboardTab::dashboard_period_filters() {
    DashboardPeriod p = rr::dashboard_period_filters(fields(), today());
    apply_corrections(p);
    return {p.month, p.year};
}

std::string DashboardTab::dashboard_period_label() const {
    return rr::dashboard_period_label(fields());
}

void DashboardTab::card(const QString& title, const QString& value) {
    cards->add_card(title, value);
}

void DashboardTab::refresh_dash() { redraw(); }

void DashboardTab::draw(const std::shared_ptr<const Snapshot>& snap) {
    const std::string property = u(dcombo->currentText());
    const DashboardFields f = fields();
    // Made with the load when the choices are still the ones it was made for.
    std::shared_ptr<const FirstView> first;
    if (auto* host = dynamic_cast<TabHost*>(&ctx()))
        first = std::static_pointer_cast<const FirstView>(host->take_first_draw(*this, *snap));
    std::optional<DashboardView> own;
    if (!first || first->property != property || !same_fields(first->fields, f))
        own.emplace(dashboard_view(*snap, property, f));
    const DashboardView& v = own ? *own : first->view;
    apply_corrections(v.period);

    // The cards stay and take the new amounts; only a first draw builds them.
    if (cards->count() != static_cast<int>(v.cards.size())) {
        cards->clear();
        for (const Card& c : v.cards) card(QString::fromUtf8(c.title), q(euro(c.value)));
    } else {
        for (std::size_t i = 0; i < v.cards.size(); ++i)
            cards->set_value(static_cast<int>(i), q(euro(v.cards[i].value)));
    }

    // The second row: fixed cards that take the new texts and tooltips.
    for (std::size_t i = 0; i < v.occupancy_cards.size(); ++i) {
        const OccupancyLine& line = v.occupancy_cards[i];
        const int c = static_cast<int>(i);
        occupancy_cards->set_title(c, QString::fromUtf8(line.title));
        occupancy_cards->set_value(c, q(line.text));
        occupancy_cards->set_tooltip(c, QString::fromUtf8(line.tooltip));
    }

    rep_model->set_rows(snap, v.summary);
    TextRows months;
    months.reserve(v.months.size());
    for (const DashboardMonth& m : v.months) {
        auto t = dashboard_month_texts(m);
        months.emplace_back(t.begin(), t.end());
    }
    dmonthly_model->set_rows(snap, std::move(months));
    months_title->setText(q(v.months_title));
    draw_chart(v.chart);
    fit_columns(rep);
    fit_columns(dmonthly);
    overlap_banner->show_for(*snap);
}

void DashboardTab::release() {
    rep_model->release();
    dmonthly_model->release();
}

const TextRows& DashboardTab::summary_rows() {
    ensure_drawn();
    return rep_model->rows();
}

const TextRows& DashboardTab::month_rows() {
    ensure_drawn();
    return dmonthly_model->rows();
}

QStringList DashboardTab::occupancy_values() {
    ensure_drawn();
    QStringList out;
    for (QLabel* l : occupancy_cards->findChildren<QLabel*>(QStringLiteral("cardValue")))
        out << l->text();
    return out;
}

const DashboardChart& DashboardTab::chart_data() {
    ensure_drawn();
    return chart_;
}

}  // namespace rr
