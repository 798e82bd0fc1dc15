#include "ui/report_tab.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "model/report_rows.h"
#include "ui/period_bar.h"
#include "ui/tab_context.h"

namespace rr {

ReportTab::ReportTab(TabContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("reportTab"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(10, 8, 10, 8);
    lay->setSpacing(8);

    bar = period_bar(this, QStringLiteral("r"), [this] { refresh_report(); });
    rcombo = bar->prop;
    lay->addWidget(bar);

    model = new TextTableModel({{"Voce", 620, false}, {"Valore", 200, true}});
    rtree = text_table(this, model);
    rtree->setObjectName(QStringLiteral("rtree"));
    lay->addWidget(rtree, 1);

    auto* buttons = new QHBoxLayout();
    csv_button = new QPushButton(QStringLiteral("Esporta report CSV"), this);
    csv_button->setObjectName(QStringLiteral("reportCsv"));
    city_tax_csv_button = new QPushButton(QStringLiteral("Esporta tassa soggiorno CSV"), this);
    city_tax_csv_button->setObjectName(QStringLiteral("cityTaxCsv"));
    pdf_button = new QPushButton(QStringLiteral("Esporta report PDF"), this);
    pdf_button->setObjectName(QStringLiteral("reportPdf"));
    city_tax_pdf_button = new QPushButton(QStringLiteral("Esporta tassa soggiorno PDF"), this);
    city_tax_pdf_button->setObjectName(QStringLiteral("cityTaxPdf"));
    for (auto* b : {csv_button, city_tax_csv_button, pdf_button, city_tax_pdf_button})
        buttons->addWidget(b);
    buttons->addStretch(1);
    lay->addLayout(buttons);

    const QString title = QStringLiteral("Report");
    connect(csv_button, &QPushButton::clicked, this,
            [this, title] { ctx_.run(this, title, [this] { ctx_.export_report("report"); }); });
    connect(city_tax_csv_button, &QPushButton::clicked, this,
            [this, title] { ctx_.run(this, title, [this] { ctx_.export_city_tax_report(); }); });
    connect(pdf_button, &QPushButton::clicked, this,
            [this, title] { ctx_.run(this, title, [this] { ctx_.export_pdf_report("report"); }); });
    connect(city_tax_pdf_button, &QPushButton::clicked, this, [this, title] {
        ctx_.run(this, title, [this] { ctx_.export_pdf_report("city_tax"); });
    });
}

PeriodFilter ReportTab::filter() const { return bar->filter(); }

void ReportTab::refresh_report() {
    ctx_.run(this, QStringLiteral("Report"), [this] {
        auto snap = ctx_.current();
        auto rows = report_rows(*snap, filter());
        model->set_rows(std::move(snap), rows);
        stale_ = false;
        fit_columns(rtree);
    });
}

void ReportTab::mark_stale() {
    if (isVisible())
        refresh_report();
    else
        stale_ = true;
}

void ReportTab::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (stale_) refresh_report();
}

const TextRows& ReportTab::rows() {
    if (stale_) refresh_report();
    return model->rows();
}

}  // namespace rr
