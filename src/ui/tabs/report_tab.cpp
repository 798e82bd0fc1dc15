#include "ui/tabs/report_tab.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "model/report_rows.h"
#include "ui/frame/tab_context.h"
#include "ui/widgets/period_bar.h"

namespace rr {

ReportTab::ReportTab(TabContext& context, QWidget* parent)
    : Tab(context, QStringLiteral("Report"), parent) {
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(10, 8, 10, 8);
    lay->setSpacing(8);

    bar = period_bar(this, QStringLiteral("r"), [this] { refresh_report(); });
    rcombo = bar->prop;
    ctx().add_selector(rcombo, Choices::all_and_names);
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

    connect(csv_button, &QPushButton::clicked, this,
            [this] { run([this] { ctx().export_report("report"); }); });
    connect(city_tax_csv_button, &QPushButton::clicked, this,
            [this] { run([this] { ctx().export_city_tax_report(); }); });
    connect(pdf_button, &QPushButton::clicked, this,
            [this] { run([this] { ctx().export_pdf_report("report"); }); });
    connect(city_tax_pdf_button, &QPushButton::clicked, this,
            [this] { run([this] { ctx().export_pdf_report("city_tax"); }); });
}

PeriodFilter ReportTab::filter() const { return bar->filter(); }

void ReportTab::refresh_report() { redraw(); }

void ReportTab::draw(const std::shared_ptr<const Snapshot>& snap) {
    model->set_rows(snap, report_rows(*snap, filter()));
    fit_columns(rtree);
}

const TextRows& ReportTab::rows() {
    ensure_drawn();
    return model->rows();
}

}  // namespace rr
