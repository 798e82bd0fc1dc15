#include "ui/tabs/pm_tab.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "model/pm_rows.h"
#include "ui/frame/tab_context.h"
#include "ui/widgets/period_bar.h"

namespace rr {

PmTab::PmTab(TabContext& context, QWidget* parent)
    : Tab(context, QStringLiteral("Property Manager"), parent) {
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(10, 8, 10, 8);
    lay->setSpacing(8);

    bar = period_bar(this, QStringLiteral("pm"), [this] { refresh_pm(); });
    pmcombo = bar->prop;
    ctx().add_selector(pmcombo, Choices::all_and_names);
    lay->addWidget(bar);

    const auto& cols = pm_columns();
    model = new TextTableModel({cols.begin(), cols.end()});
    pmtree = text_table(this, model);
    pmtree->setObjectName(QStringLiteral("pmtree"));
    lay->addWidget(pmtree, 1);

    auto* buttons = new QHBoxLayout();
    csv_button = new QPushButton(QStringLiteral("Esporta CSV Property Manager"), this);
    csv_button->setObjectName(QStringLiteral("pmCsv"));
    pdf_button = new QPushButton(QStringLiteral("Esporta PDF Property Manager"), this);
    pdf_button->setObjectName(QStringLiteral("pmPdf"));
    owner_button = new QPushButton(QStringLiteral("Rendiconto proprietario PDF"), this);
    owner_button->setObjectName(QStringLiteral("pmOwnerPdf"));
    for (auto* b : {csv_button, pdf_button, owner_button}) buttons->addWidget(b);
    buttons->addStretch(1);
    lay->addLayout(buttons);

    connect(csv_button, &QPushButton::clicked, this,
            [this] { run([this] { ctx().export_report("pm"); }); });
    connect(pdf_button, &QPushButton::clicked, this,
            [this] { run([this] { ctx().export_pdf_report("pm"); }); });
    connect(owner_button, &QPushButton::clicked, this,
            [this] { run([this] { ctx().export_pdf_report("owner"); }); });
}

PeriodFilter PmTab::filter() const { return bar->filter(); }

void PmTab::refresh_pm() { redraw(); }

void PmTab::draw(const std::shared_ptr<const Snapshot>& snap) {
    PmTable t = pm_table(*snap, filter());
    model->set_rows(snap, t.rows);
    if (!t.rows.empty()) model->set_total({t.total.begin(), t.total.end()});
    fit_columns(pmtree);
}

const TextRows& PmTab::rows() {
    ensure_drawn();
    return model->rows();
}

}  // namespace rr
