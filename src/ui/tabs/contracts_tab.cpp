#include "ui/tabs/contracts_tab.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include "ui/frame/style.h"
#include "ui/frame/tab_context.h"
#include "ui/models/contract_table_model.h"
#include "ui/widgets/column_fit.h"
#include "ui/widgets/field_table.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/widgets.h"

namespace rr {

namespace {

// Five rows of two, then the notes across the box.
const FieldSpec FIELDS[] = {
    {"owner_name", "Proprietario", 28},
    {"fiscal_code", "Codice fiscale", 22},
    {"vat_number", "Partita IVA", 18},
    {"address", "Indirizzo", 35},
    {"email", "Email", 28},
    {"phone", "Telefono", 18},
    {"iban", "IBAN", 34},
    {"payment_day", "Giorno pagamento", 12},
    {"start_date", "Inizio contratto", 14},
    {"end_date", "Fine contratto", 14},
    {"notes", "Note contratto", 90, 3},  // across both columns and beyond
};

QLabel* bold_label(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("font-family: \"%1\"; font-size: 10pt; font-weight: bold; "
                                    "background: transparent;")
                         .arg(QString::fromUtf8(style::FONT)));
    return l;
}

int rows_height(const QTableView* v, int rows) {
    return v->horizontalHeader()->sizeHint().height() +
           v->verticalHeader()->defaultSectionSize() * rows + 2 * v->frameWidth() + 2;
}

}  // namespace

ContractsTab::ContractsTab(TabContext& ctx, QWidget* parent)
    : Tab(ctx, QStringLiteral("Contratti proprietari"), parent) {
    auto* outer = new QVBoxLayout(this);
    // Tight enough that the form, the buttons and nine lines of the table
    // fit at the window's minimum size without squeezing the fields.
    outer->setContentsMargins(12, 8, 12, 8);
    outer->setSpacing(6);

    auto* bar = new QHBoxLayout();
    bar->setSpacing(8);
    bar->addWidget(bold_label(QStringLiteral("Appartamento:"), this));
    contract_combo = new QComboBox(this);
    contract_combo->setObjectName(QStringLiteral("contract_combo"));
    contract_combo->setEditable(false);
    contract_combo->setFixedWidth(char_width(contract_combo, 35) + 28);
    bar->addWidget(contract_combo);
    bar->addStretch(1);
    outer->addLayout(bar);
    ctx.add_selector(contract_combo, Choices::names);

    auto* box = new QFrame(this);
    box->setObjectName(style::BOX);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(14, 6, 14, 8);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(1);
    FieldTableLook look;
    look.columns = 2;
    look.label = bold_label;
    look.label_align = Qt::AlignLeft | Qt::AlignBottom;
    // A small gap above each label but the first, none below it.
    look.label_row_height = fontMetrics().height() + 5;
    look.named = true;
    fields = add_field_table(grid, box, FIELDS, look);
    grid->setColumnStretch(2, 1);
    outer->addWidget(box);

    FlowLayout* buttons = wrapping_row(this, outer);
    save_button = new QPushButton(QStringLiteral("Salva contratto"), this);
    save_button->setObjectName(QStringLiteral("save_contract"));
    delete_button = new QPushButton(QStringLiteral("Elimina contratto"), this);
    delete_button->setObjectName(QStringLiteral("delete_contract"));
    pdf_button = new QPushButton(QStringLiteral("Rendiconto proprietario PDF"), this);
    pdf_button->setObjectName(QStringLiteral("owner_pdf"));
    for (QPushButton* b : {save_button, delete_button, pdf_button}) buttons->addWidget(b);

    table = new QTableView(this);
    table->setObjectName(QStringLiteral("contracts_table"));
    model_ = new ContractTableModel(table);
    table->setModel(model_);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(false);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->horizontalHeader()->setHighlightSections(false);
    // Apartment and owner share the room the period, day and IBAN leave.
    fit_ = new ColumnFit(table, {ColumnRole::text, ColumnRole::text});
    // Nine lines stay visible even under the horizontal scroll bar that the
    // columns need at the narrowest window.
    table->setMinimumHeight(rows_height(table, 9) +
                            table->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    outer->addWidget(table, 1);

    connect(contract_combo, &QComboBox::activated, this, [this] { load_contract(); });
    connect(save_button, &QPushButton::clicked, this, &ContractsTab::save_contract);
    connect(delete_button, &QPushButton::clicked, this, &ContractsTab::delete_contract);
    connect(pdf_button, &QPushButton::clicked, this, [this] {
        run(QStringLiteral("Esportazione PDF"), [this] {
            // The apartment chosen here (the manager bar's when none is), for
            // the manager bar's month and year.
            const OwnerChoices other = this->ctx().owner_choices();
            ExportRequest r;
            r.kind = "owner";
            r.filter = PeriodFilter{u(contract_prop()), other.pm.month, other.pm.year};
            r.fallback_property = other.pm.property;
            this->ctx().export_pdf_report(r);
        });
    });
}

void ContractsTab::draw(const std::shared_ptr<const Snapshot>& snap) {
    model_->set_snapshot(snap);
    fit_->fit_rows();
}

void ContractsTab::release() { model_->clear(); }

ContractTableModel* ContractsTab::table_model() {
    ensure_drawn();
    return model_;
}

QString ContractsTab::contract_prop() const { return contract_combo->currentText(); }

ContractFields ContractsTab::form() const { return read_fields<ContractFields>(fields); }

void ContractsTab::set_form(const ContractFields& f) { write_fields(fields, f); }

void ContractsTab::refresh_contracts() { redraw(); }

void ContractsTab::load_contract() {
    run(QString::fromUtf8(CONTRACTS_TITLE), [this] {
        if (auto f = rr::load_contract(ctx().store(), ctx().prop_id(contract_prop()))) set_form(*f);
    });
}

// A contract's save or delete redraws this tab alone, not the whole window:
// the figures that depend on its dates follow at the next refresh.
void ContractsTab::save_contract() {
    run(QString::fromUtf8(CONTRACTS_TITLE), [this] {
        ContractOutcome out =
            rr::save_contract(ctx().store(), ctx().prop_id(contract_prop()), form());
        if (!out.written) return ctx().show(this, out.notice);
        refresh_contracts();
        ctx().show(this, out.notice);
    });
}

void ContractsTab::delete_contract() {
    const auto pid = ctx().prop_id(contract_prop());
    if (!pid) return;
    if (!ctx().ask_yes_no(this, QString::fromUtf8(CONTRACTS_TITLE),
                          QString::fromUtf8(DELETE_CONTRACT_QUESTION)))
        return;
    run(QString::fromUtf8(CONTRACTS_TITLE), [&] {
        rr::delete_contract(ctx().store(), *pid);
        load_contract();
        refresh_contracts();
    });
}

}  // namespace rr
