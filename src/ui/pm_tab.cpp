#include "ui/pm_tab.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "model/pm_rows.h"
#include "ui/period_bar.h"
#include "ui/tab_context.h"

namespace rr {

PmTab::PmTab(TabContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("pmTab"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(10, 8, 10, 8);
    lay->setSpacing(8);

    bar = period_bar(this, QStringLiteral("pm"), [this] { refresh_pm(); });
    pmcombo = bar->prop;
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

    connect(csv_button, &QPushButton::clicked, this, [this] {
        ctx_.run(this, QStringLiteral("Property Manager"), [this] { ctx_.export_report("pm"); });
    });
    connect(pdf_button, &QPushButton::clicked, this, [this] {
        ctx_.run(this, QStringLiteral("Property Manager"),
                 [this] { ctx_.export_pdf_report("pm"); });
    });
    connect(owner_button, &QPushButton::clicked, this, [this] {
        ctx_.run(this, QStringLiteral("Property Manager"),
                 [this] { ctx_.export_pdf_report("owner"); });
    });
}

PeriodFilter PmTab::filter() const { return bar->filter(); }

void PmTab::refresh_pm() {
    ctx_.run(this, QStringLiteral("Property Manager"), [this] {
        auto snap = ctx_.current();
        auto rows = pm_rows(*snap, filter());
        model->set_rows(std::move(snap), rows);
        stale_ = false;
        fit_columns(pmtree);
    });
}

void PmTab::mark_stale() {
    if (isVisible())
        refresh_pm();
    else
        stale_ = true;
}

void PmTab::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (stale_) refresh_pm();
}

const TextRows& PmTab::rows() {
    if (stale_) refresh_pm();
    return model->rows();
}

}  // namespace rr
