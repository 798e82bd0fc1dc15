#include "ui/tabs/period_table_tab.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <utility>

#include "ui/frame/tab_context.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/period_bar.h"

namespace rr {

PeriodTableTab::PeriodTableTab(TabContext& context, const QString& title, const QString& prefix,
                               const QString& table_name, std::vector<TableColumn> columns,
                               QWidget* parent)
    : Tab(context, title, parent) {
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(10, 8, 10, 8);
    lay->setSpacing(8);

    bar = period_bar(this, prefix, [this] { redraw(); });
    ctx().add_selector(bar->prop, Choices::all_and_names);
    lay->addWidget(bar);

    model = new TextTableModel(std::move(columns));
    table_ = text_table(this, model);
    table_->setObjectName(table_name);
    lay->addWidget(table_, 1);

    note_ = new QLabel(this);
    note_->setObjectName(table_name + QStringLiteral("Note"));
    note_->setWordWrap(true);
    note_->hide();
    lay->addWidget(note_);

    buttons_ = wrapping_row(this, lay);
}

QPushButton* PeriodTableTab::add_button(const QString& text, const QString& name,
                                        const std::function<void()>& click) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    buttons_->addWidget(b);
    connect(b, &QPushButton::clicked, this, [this, click] { run(click); });
    return b;
}

QComboBox* PeriodTableTab::apartment() const { return bar->prop; }

PeriodFilter PeriodTableTab::filter() const { return bar->filter(); }

void PeriodTableTab::draw(const std::shared_ptr<const Snapshot>& snap) {
    model->set_rows(snap, rows_for(*snap, filter()));
    model->set_total(total_for());
    const std::string note = note_for();
    note_->setText(QString::fromStdString(note));
    note_->setVisible(!note.empty());
    fit_columns(table_);
}

const TextRows& PeriodTableTab::rows() {
    ensure_drawn();
    return model->rows();
}

}  // namespace rr
