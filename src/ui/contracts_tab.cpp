#include "ui/contracts_tab.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <vector>

#include "ui/contract_table_model.h"
#include "ui/dialogs.h"
#include "ui/style.h"
#include "ui/tab_context.h"

namespace rr {

namespace {

struct FieldSpec {
    const char* key;
    const char* label;
    int chars;
};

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
    {"notes", "Note contratto", 90},
};

QString q(const std::string& s) { return QString::fromStdString(s); }

int char_width(const QWidget* w, int n) { return w->fontMetrics().horizontalAdvance('0') * n; }

QLabel* bold_label(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("font-family: \"%1\"; font-size: 10pt; font-weight: bold; "
                                    "background: transparent;")
                         .arg(QString::fromUtf8(style::FONT)));
    return l;
}

// The names as choices; the current text stays, shown but not offered again
// when its apartment has gone.
void set_names(QComboBox* cb, const std::vector<std::string>& names) {
    QSignalBlocker block(cb);
    const QString current = cb->currentText();
    cb->clear();
    int keep = -1;
    for (const std::string& n : names) {
        if (keep < 0 && q(n) == current) keep = cb->count();
        cb->addItem(q(n));
    }
    auto* view = qobject_cast<QListView*>(cb->view());
    if (keep >= 0) {
        cb->setCurrentIndex(keep);
    } else if (current.isEmpty()) {
        cb->setCurrentIndex(-1);
    } else {
        cb->addItem(current);
        const int last = cb->count() - 1;
        if (auto* m = qobject_cast<QStandardItemModel*>(cb->model()))
            m->item(last)->setEnabled(false);
        if (view) view->setRowHidden(last, true);
        cb->setCurrentIndex(last);
    }
}

int rows_height(const QTableView* v, int rows) {
    return v->horizontalHeader()->sizeHint().height() +
           v->verticalHeader()->defaultSectionSize() * rows + 2 * v->frameWidth() + 2;
}

}  // namespace

ContractsTab::ContractsTab(TabContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    setObjectName(style::TAB_FRAME);
    setAttribute(Qt::WA_StyledBackground, true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    outer->setSpacing(10);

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

    auto* box = new QFrame(this);
    box->setObjectName(style::BOX);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(14, 10, 14, 12);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(3);
    int i = 0;
    for (const FieldSpec& fs : FIELDS) {
        auto* edit = new QLineEdit(box);
        edit->setObjectName(QString::fromUtf8(fs.key));
        edit->setFixedWidth(char_width(edit, fs.chars) + 12);
        fields[fs.key] = edit;
        const int row = (i / 2) * 2, col = i % 2;
        // The notes run across both columns and beyond.
        const int span = fs.chars == 90 ? 3 : 1;
        grid->addWidget(bold_label(QString::fromUtf8(fs.label), box), row, col,
                        Qt::AlignLeft | Qt::AlignBottom);
        grid->addWidget(edit, row + 1, col, 1, span, Qt::AlignLeft);
        if (row > 0) grid->setRowMinimumHeight(row, 24);
        ++i;
    }
    grid->setColumnStretch(2, 1);
    outer->addWidget(box);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(6);
    save_button = new QPushButton(QStringLiteral("Salva contratto"), this);
    save_button->setObjectName(QStringLiteral("save_contract"));
    delete_button = new QPushButton(QStringLiteral("Elimina contratto"), this);
    delete_button->setObjectName(QStringLiteral("delete_contract"));
    pdf_button = new QPushButton(QStringLiteral("Rendiconto proprietario PDF"), this);
    pdf_button->setObjectName(QStringLiteral("owner_pdf"));
    for (QPushButton* b : {save_button, delete_button, pdf_button}) buttons->addWidget(b);
    buttons->addStretch(1);
    outer->addLayout(buttons);

    table = new QTableView(this);
    table->setObjectName(QStringLiteral("contracts_table"));
    model = new ContractTableModel(table);
    table->setModel(model);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(false);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    auto* h = table->horizontalHeader();
    h->setStretchLastSection(false);
    h->setHighlightSections(false);
    const auto& cols = contract_columns();
    for (int c = 0; c < static_cast<int>(cols.size()); ++c) h->resizeSection(c, cols[c].width);
    table->setMinimumHeight(rows_height(table, 9));
    outer->addWidget(table, 1);

    connect(contract_combo, &QComboBox::activated, this, [this] { load_contract(); });
    connect(save_button, &QPushButton::clicked, this, &ContractsTab::save_contract);
    connect(delete_button, &QPushButton::clicked, this, &ContractsTab::delete_contract);
    connect(pdf_button, &QPushButton::clicked, this, [this] {
        ctx_.run(this, QStringLiteral("Esportazione PDF"),
                 [this] { ctx_.export_pdf_report("owner"); });
    });
}

QString ContractsTab::contract_prop() const { return contract_combo->currentText(); }

ContractFields ContractsTab::form() const {
    ContractFields f;
    for (const std::string& k : ContractFields::keys()) f[k] = fields.at(k)->text().toStdString();
    return f;
}

void ContractsTab::set_form(const ContractFields& f) {
    for (const std::string& k : ContractFields::keys()) fields.at(k)->setText(q(f[k]));
}

void ContractsTab::show(const Notice& n) {
    if (n.kind == Notice::Kind::warning)
        dialogs::warning(this, q(n.title), q(n.text));
    else if (n.kind == Notice::Kind::information)
        dialogs::information(this, q(n.title), q(n.text));
}

void ContractsTab::refresh_contracts() {
    ctx_.run(this, QString::fromUtf8(CONTRACTS_TITLE), [this] {
        std::shared_ptr<const Snapshot> snap = ctx_.current();
        set_names(contract_combo, ctx_.prop_map().names());
        model->set_snapshot(std::move(snap));
    });
}

void ContractsTab::load_contract() {
    ctx_.run(this, QString::fromUtf8(CONTRACTS_TITLE), [this] {
        if (auto f = rr::load_contract(ctx_.store(), ctx_.prop_id(contract_prop()))) set_form(*f);
    });
}

void ContractsTab::save_contract() {
    ctx_.run(this, QString::fromUtf8(CONTRACTS_TITLE), [this] {
        ContractOutcome out =
            rr::save_contract(ctx_.store(), ctx_.prop_id(contract_prop()), form());
        if (!out.written) return show(out.notice);
        refresh_contracts();
        show(out.notice);
    });
}

void ContractsTab::delete_contract() {
    const auto pid = ctx_.prop_id(contract_prop());
    if (!pid) return;
    if (!dialogs::ask_yes_no(this, QString::fromUtf8(CONTRACTS_TITLE),
                             QString::fromUtf8(DELETE_CONTRACT_QUESTION)))
        return;
    ctx_.run(this, QString::fromUtf8(CONTRACTS_TITLE), [&] {
        rr::delete_contract(ctx_.store(), *pid);
        load_contract();
        refresh_contracts();
    });
}

}  // namespace rr
