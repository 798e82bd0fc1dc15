#include "ui/expenses_tab.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "base/dates.h"
#include "base/names.h"
#include "model/totals.h"
#include "ui/dialogs.h"
#include "ui/expense_table_model.h"
#include "ui/filter_bar.h"
#include "ui/month_dialog.h"
#include "ui/style.h"
#include "ui/tab_context.h"

namespace rr {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
QString q(const char* s) { return QString::fromUtf8(s); }
std::string u(const QString& s) { return s.toStdString(); }

int char_width(const QWidget* w, int n) {
    return w->fontMetrics().horizontalAdvance(QLatin1Char('0')) * n;
}

QLineEdit* entry(QWidget* parent, const char* name, int chars) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromUtf8(name));
    e->setFixedWidth(char_width(e, chars) + 12);
    return e;
}

QComboBox* dropdown(QWidget* parent, const char* name, int chars) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromUtf8(name));
    c->setEditable(false);
    c->setFixedWidth(char_width(c, chars) + 28);
    return c;
}

QPushButton* button(QWidget* parent, const char* name, const char* text) {
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QString::fromUtf8(name));
    return b;
}

constexpr const char* ADD_TEXT = "Aggiungi spesa";
constexpr const char* SAVE_EDIT_TEXT = "Salva modifica";

}  // namespace

ExpensesTab::ExpensesTab(TabContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    setObjectName(style::TAB_FRAME);
    setAttribute(Qt::WA_StyledBackground, true);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(12, 10, 12, 10);
    lay->setSpacing(10);

    FilterBar bar = filter_bar(this, q(ALL), [this] { refresh_expenses(); });
    eviewcombo = bar.combo;
    eviewcombo->setObjectName(QStringLiteral("eviewcombo"));
    lay->addWidget(bar.bar);
    build_form();
    build_list();
}

void ExpensesTab::build_form() {
    auto* form = new QWidget(this);
    form->setObjectName(QStringLiteral("expenseForm"));
    auto* grid = new QGridLayout(form);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(4);

    ecombo = dropdown(form, "ecombo", 22);
    ecombo->addItem(q(GENERAL));
    e_date = entry(form, "e_date", 12);
    e_category = entry(form, "e_category", 18);
    e_description = entry(form, "e_description", 28);
    e_amount = entry(form, "e_amount", 12);
    e_charged = dropdown(form, "e_charged", 18);
    e_charged->addItem(q(OWNER_LABEL));
    e_charged->addItem(q(PM_LABEL));

    const std::pair<const char*, QWidget*> fields[] = {
        {"Immobile", ecombo},           {"Data", e_date},      {"Categoria", e_category},
        {"Descrizione", e_description}, {"Importo", e_amount}, {"A carico di", e_charged},
    };
    int col = 0;
    for (const auto& [label, field] : fields) {
        grid->addWidget(new QLabel(q(label), form), 0, col, Qt::AlignLeft | Qt::AlignBottom);
        grid->addWidget(field, 1, col, Qt::AlignLeft);
        ++col;
    }

    save_button = button(form, "save_button", ADD_TEXT);
    edit_button = button(form, "edit_button", "Modifica selezionata");
    delete_button = button(form, "delete_button", "Elimina");
    months_button = button(form, "months_button", "Scegli mesi...");
    cancel_edit_button = button(form, "cancel_edit_button", "Annulla modifica");
    pdf_button = button(form, "pdf_button", "Esporta PDF");
    repeat_line = new QLabel(q(NO_REPEAT_LABEL), form);
    repeat_line->setObjectName(QStringLiteral("exp_repeat_label"));
    repeat_line->setStyleSheet(QStringLiteral("color: %1;").arg(q(style::SUBTLE)));
    // Twelve chosen months make a long line: it wraps under its three fields
    // instead of widening the form.
    repeat_line->setWordWrap(true);
    repeat_line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    grid->addWidget(save_button, 1, 6);
    grid->addWidget(edit_button, 1, 7);
    grid->addWidget(delete_button, 1, 8);
    grid->addWidget(months_button, 2, 0, Qt::AlignLeft);
    grid->addWidget(repeat_line, 2, 1, 1, 3);
    grid->addWidget(cancel_edit_button, 2, 6);
    grid->addWidget(pdf_button, 2, 8);
    grid->setColumnStretch(9, 1);
    static_cast<QVBoxLayout*>(layout())->addWidget(form);

    connect(save_button, &QPushButton::clicked, this, &ExpensesTab::save_expense);
    connect(edit_button, &QPushButton::clicked, this, &ExpensesTab::load_expense_for_edit);
    connect(delete_button, &QPushButton::clicked, this, &ExpensesTab::del_exp);
    connect(months_button, &QPushButton::clicked, this, &ExpensesTab::choose_expense_months);
    connect(cancel_edit_button, &QPushButton::clicked, this, &ExpensesTab::clear_expense_form);
    connect(pdf_button, &QPushButton::clicked, this,
            [this] { ctx_.export_pdf_report("expenses"); });
    clear_expense_form();
}

void ExpensesTab::build_list() {
    et = new QTableView(this);
    et->setObjectName(QStringLiteral("et"));
    model = new ExpenseTableModel(et);
    et->setModel(model);
    et->setSelectionBehavior(QAbstractItemView::SelectRows);
    et->setSelectionMode(QAbstractItemView::ExtendedSelection);
    et->setEditTriggers(QAbstractItemView::NoEditTriggers);
    et->setWordWrap(false);
    et->verticalHeader()->hide();
    et->verticalHeader()->setDefaultSectionSize(et->fontMetrics().height() + 6);
    et->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    auto* h = et->horizontalHeader();
    h->setHighlightSections(false);
    h->setStretchLastSection(false);
    h->setSectionResizeMode(QHeaderView::Interactive);
    for (std::size_t i = 0; i < EXPENSE_COLUMNS; ++i)
        h->resizeSection(static_cast<int>(i), expense_columns()[i].width);
    et->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    static_cast<QVBoxLayout*>(layout())->addWidget(et, 1);
    connect(et, &QTableView::doubleClicked, this, [this] { load_expense_for_edit(); });
}

ExpenseFormTexts ExpensesTab::form_texts() const {
    ExpenseFormTexts f;
    f.property = u(ecombo->currentText());
    f.date = u(e_date->text());
    f.category = u(e_category->text());
    f.description = u(e_description->text());
    f.amount = u(e_amount->text());
    f.charged = u(e_charged->currentText());
    return f;
}

void ExpensesTab::set_form_texts(const ExpenseFormTexts& f) {
    ecombo->setCurrentIndex(ecombo->findText(q(f.property), Qt::MatchExactly));
    e_date->setText(q(f.date));
    e_category->setText(q(f.category));
    e_description->setText(q(f.description));
    e_amount->setText(q(f.amount));
    e_charged->setCurrentIndex(std::max(0, e_charged->findText(q(f.charged), Qt::MatchExactly)));
}

std::vector<std::int64_t> ExpensesTab::selected_ids() const {
    std::vector<int> rows;
    for (const QModelIndex& i : et->selectionModel()->selectedRows()) rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    std::vector<std::int64_t> ids;
    for (int r : rows)
        if (std::int64_t id = model->id_at(r)) ids.push_back(id);
    return ids;
}

QString ExpensesTab::exp_repeat_label() const { return repeat_line->text(); }

void ExpensesTab::show(const ExpenseNotice& n) {
    const QString title = q(n.title), text = q(n.text);
    switch (n.kind) {
        case ExpenseNotice::Kind::warning:
            dialogs::warning(this, title, text);
            break;
        case ExpenseNotice::Kind::information:
            dialogs::information(this, title, text);
            break;
        case ExpenseNotice::Kind::error:
            dialogs::error(this, title, text);
            break;
        case ExpenseNotice::Kind::none:
            break;
    }
}

void ExpensesTab::refresh_expenses() {
    ctx_.run(this, q(EXPENSES_TITLE), [&] {
        auto snap = ctx_.current();
        auto rows = filtered_expense_rows(
            *snap, PeriodFilter{u(eviewcombo->currentText()), ALL_MONTHS, ""});
        model->set_rows(std::move(snap), std::move(rows));
    });
}

void ExpensesTab::choose_expense_months() {
    auto picked = MonthDialog::choose(
        month_dialog_start(u(e_date->text()), exp_repeat_months, today()), this);
    switch (picked.outcome) {
        case MonthDialog::Outcome::confirmed:
            exp_repeat_months = std::move(picked.months);
            repeat_line->setText(q(repeat_label(exp_repeat_months)));
            break;
        case MonthDialog::Outcome::only_date:
            exp_repeat_months.clear();
            repeat_line->setText(q(NO_REPEAT_LABEL));
            break;
        case MonthDialog::Outcome::cancelled:
            break;
    }
}

void ExpensesTab::save_expense() {
    ctx_.run(this, q(EXPENSES_TITLE), [&] {
        ExpenseSaveOutcome out =
            rr::save_expense(ctx_.store(), form_texts(), ctx_.prop_id(ecombo->currentText()),
                             exp_repeat_months, expense_edit_id);
        if (!out.saved) {
            if (out.redraw_list) refresh_expenses();
            show(out.notice);
            return;
        }
        // The new state behind the confirmation.
        clear_expense_form();
        ctx_.refresh();
        show(out.notice);
    });
}

void ExpensesTab::load_expense_for_edit() {
    auto ids = selected_ids();
    if (ids.empty()) {
        dialogs::warning(this, q(EDIT_EXPENSE_TITLE), q(SELECT_EXPENSE_TEXT));
        return;
    }
    ctx_.run(this, q(EDIT_EXPENSE_TITLE), [&] {
        auto f = expense_form_texts(ctx_.store(), ids.front());
        if (!f) return;
        expense_edit_id = ids.front();
        set_form_texts(*f);
        exp_repeat_months.clear();
        repeat_line->setText(q(EDIT_SINGLE_LABEL));
        save_button->setText(q(SAVE_EDIT_TEXT));
    });
}

void ExpensesTab::clear_expense_form() {
    expense_edit_id.reset();
    ExpenseFormTexts f = default_expense_form(today());
    f.property = u(ecombo->currentText());  // the apartment stays chosen
    set_form_texts(f);
    exp_repeat_months.clear();
    repeat_line->setText(q(NO_REPEAT_LABEL));
    save_button->setText(q(ADD_TEXT));
}

void ExpensesTab::del_exp() {
    auto ids = selected_ids();
    if (ids.empty()) return;
    if (!dialogs::ask_yes_no(this, q(DELETE_EXPENSE_TITLE), q(DELETE_EXPENSE_QUESTION))) return;
    ctx_.run(this, q(EXPENSES_TITLE), [&] {
        delete_expense(ctx_.store(), ids.front());
        ctx_.refresh();
    });
}

}  // namespace rr
