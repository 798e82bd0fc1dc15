#include "ui/tabs/expenses_tab.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "base/dates.h"
#include "base/names.h"
#include "model/totals.h"
#include "ui/frame/style.h"
#include "ui/frame/tab_context.h"
#include "ui/models/expense_table_model.h"
#include "ui/widgets/column_fit.h"
#include "ui/widgets/filter_bar.h"
#include "ui/widgets/month_dialog.h"
#include "ui/widgets/search_field.h"
#include "ui/widgets/widgets.h"

namespace rr {

namespace {

QString q(const char* s) { return QString::fromUtf8(s); }

QLineEdit* entry(QWidget* parent, const char* name, int chars) {
    auto* e = rr::entry(parent, chars);
    e->setObjectName(QString::fromUtf8(name));
    return e;
}

QComboBox* dropdown(QWidget* parent, const char* name, int chars) {
    auto* c = rr::dropdown(parent, chars);
    c->setObjectName(QString::fromUtf8(name));
    return c;
}

QPushButton* button(QWidget* parent, const char* name, const char* text) {
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QString::fromUtf8(name));
    return b;
}

constexpr const char* ADD_TEXT = "Aggiungi spesa";
constexpr const char* SAVE_EDIT_TEXT = "Salva modifica";
constexpr int FORM_SPACING = 8;

}  // namespace

ExpensesTab::ExpensesTab(TabContext& ctx, QWidget* parent) : Tab(ctx, q(EXPENSES_TITLE), parent) {
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(12, 10, 12, 10);
    lay->setSpacing(10);

    FilterBar bar = filter_bar(this, q(ALL), [this] { refresh_expenses(); });
    eviewcombo = bar.combo;
    eviewcombo->setObjectName(QStringLiteral("eviewcombo"));
    ctx.add_selector(eviewcombo, Choices::all_and_names);
    remember(QStringLiteral("expenses/property"), eviewcombo);
    // Beside the filter it narrows the list with.
    bar.add_spacing(12);
    SearchRow sr = search_row(bar.bar, QStringLiteral("Appartamento, categoria o descrizione"));
    search = sr.field;
    search_result = sr.result;
    bar.add(sr.row);
    connect(search, &QLineEdit::textChanged, this, [this] { refresh_expenses(); });
    lay->addWidget(bar.bar);
    build_form();
    build_list();
}

void ExpensesTab::build_form() {
    auto* form = new QWidget(this);
    form->setObjectName(QStringLiteral("expenseForm"));
    auto* grid = new QGridLayout(form);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(FORM_SPACING);
    grid->setVerticalSpacing(4);
    grid_ = grid;

    ecombo = dropdown(form, "ecombo", 22);
    // Starts on a general expense; refresh fills in the names and keeps the choice.
    ecombo->addItem(q(GENERAL));
    ctx().add_selector(ecombo, Choices::general_and_names);
    e_date = entry(form, "e_date", 12);
    e_category = entry(form, "e_category", 18);
    // The one field that gives way: at the usual window size the buttons
    // fit on its row only with a somewhat narrower description.
    e_description = new QLineEdit(form);
    e_description->setObjectName(QStringLiteral("e_description"));
    e_description->setMinimumWidth(char_width(e_description, 16) + 12);
    e_description->setMaximumWidth(char_width(e_description, 28) + 12);
    e_description->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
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
        if (field == e_description)
            grid->addWidget(field, 1, col);
        else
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
    repeat_line->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    repeat_line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    repeat_line->installEventFilter(this);

    grid->addWidget(months_button, 2, 0, Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(repeat_line, 2, 1, 1, 3, Qt::AlignTop);
    // Room to spare goes to the description first.
    grid->setColumnStretch(3, 1);
    // Where the buttons go when the window is too narrow for them beside
    // the fields: one line under the form.
    narrow_row_ = new QWidget(form);
    auto* row = new QHBoxLayout(narrow_row_);
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(FORM_SPACING);
    row->addStretch(1);
    grid->addWidget(narrow_row_, 3, 0, 1, 10);
    arrange_buttons(true);
    static_cast<QVBoxLayout*>(layout())->addWidget(form);

    connect(save_button, &QPushButton::clicked, this, &ExpensesTab::save_expense);
    connect(edit_button, &QPushButton::clicked, this, &ExpensesTab::load_expense_for_edit);
    connect(delete_button, &QPushButton::clicked, this, &ExpensesTab::del_exp);
    connect(months_button, &QPushButton::clicked, this, &ExpensesTab::choose_expense_months);
    connect(cancel_edit_button, &QPushButton::clicked, this, &ExpensesTab::clear_expense_form);
    connect(pdf_button, &QPushButton::clicked, this,
            [this] { ctx().export_pdf_report(expenses_export()); });
    clear_expense_form();
}

void ExpensesTab::arrange_buttons(bool wide) {
    if (wide_ == wide) return;
    wide_ = wide;
    QPushButton* const buttons[] = {save_button, edit_button, delete_button, cancel_edit_button,
                                    pdf_button};
    for (QPushButton* b : buttons) {
        grid_->removeWidget(b);
        narrow_row_->layout()->removeWidget(b);
    }
    if (wide) {
        grid_->addWidget(save_button, 1, 6);
        grid_->addWidget(edit_button, 1, 7);
        grid_->addWidget(delete_button, 1, 8);
        // At the top of the row, beside "Scegli mesi...", however many lines
        // the repetition takes.
        grid_->addWidget(cancel_edit_button, 2, 6, Qt::AlignTop);
        grid_->addWidget(pdf_button, 2, 8, Qt::AlignTop);
    } else {
        auto* row = static_cast<QHBoxLayout*>(narrow_row_->layout());
        int at = 0;
        for (QPushButton* b : buttons) row->insertWidget(at++, b);
    }
    narrow_row_->setVisible(!wide);
    // Tab goes as the eye reads: "Scegli mesi..." is on the line above the
    // buttons when they are under the form.
    const std::vector<QWidget*> order =
        wide ? std::vector<QWidget*>{e_charged,     save_button,        edit_button, delete_button,
                                     months_button, cancel_edit_button, pdf_button}
             : std::vector<QWidget*>{e_charged,     months_button,      save_button, edit_button,
                                     delete_button, cancel_edit_button, pdf_button};
    for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

int ExpensesTab::wide_width() const {
    // The fields' fixed widths; the buttons' natural ones.
    auto w = [](const QWidget* x) {
        return x->minimumWidth() > 0 ? x->minimumWidth() : x->sizeHint().width();
    };
    // The save button's text changes with the mode: room for both.
    const int save = std::max(save_button->fontMetrics().horizontalAdvance(q(SAVE_EDIT_TEXT)),
                              save_button->fontMetrics().horizontalAdvance(q(ADD_TEXT))) +
                     save_button->sizeHint().width() -
                     save_button->fontMetrics().horizontalAdvance(save_button->text());
    return w(ecombo) + w(e_date) + w(e_category) + e_description->minimumWidth() + w(e_amount) +
           w(e_charged) + std::max(save, w(cancel_edit_button)) + w(edit_button) +
           std::max(w(delete_button), w(pdf_button)) + 8 * FORM_SPACING;
}

void ExpensesTab::resizeEvent(QResizeEvent* e) {
    Tab::resizeEvent(e);
    const QMargins m = layout()->contentsMargins();
    arrange_buttons(e->size().width() - m.left() - m.right() >= wide_width());
}

bool ExpensesTab::eventFilter(QObject* watched, QEvent* e) {
    if (watched == repeat_line && e->type() == QEvent::Resize) fit_repeat_line();
    return Tab::eventFilter(watched, e);
}

void ExpensesTab::fit_repeat_line() {
    // Exactly the height of its lines at its width, measured as the label
    // draws them: the layout does not ask a label of ignored width for it.
    const QRect room = repeat_line->contentsRect();
    const int h =
        repeat_line->fontMetrics()
            .boundingRect(QRect(0, 0, std::max(1, room.width()), 100000),
                          Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, repeat_line->text())
            .height();
    repeat_line->setFixedHeight(h + repeat_line->height() - room.height());
}

void ExpensesTab::set_repeat_line(const QString& text) {
    repeat_line->setText(text);
    fit_repeat_line();
}

void ExpensesTab::build_list() {
    et = new QTableView(this);
    et->setObjectName(QStringLiteral("et"));
    model = new ExpenseTableModel(et);
    et->setModel(model);
    et->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Its delete removes one expense: one row selected at a time.
    et->setSelectionMode(QAbstractItemView::SingleSelection);
    et->setEditTriggers(QAbstractItemView::NoEditTriggers);
    et->setWordWrap(false);
    et->verticalHeader()->hide();
    et->verticalHeader()->setDefaultSectionSize(et->fontMetrics().height() + 6);
    et->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    et->horizontalHeader()->setHighlightSections(false);
    std::vector<ColumnRole> roles;
    for (std::size_t c = 0; c < EXPENSE_COLUMNS; ++c)
        roles.push_back(expense_text_column(c) ? ColumnRole::text : ColumnRole::whole);
    fit_ = new ColumnFit(et, std::move(roles));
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
    set_field(e_date, q(f.date));
    set_field(e_category, q(f.category));
    set_field(e_description, q(f.description));
    set_field(e_amount, q(f.amount));
    e_charged->setCurrentIndex(std::max(0, e_charged->findText(q(f.charged), Qt::MatchExactly)));
}

std::vector<std::int64_t> ExpensesTab::selected_ids() {
    ensure_drawn();
    std::vector<int> rows;
    for (const QModelIndex& i : et->selectionModel()->selectedRows()) rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    std::vector<std::int64_t> ids;
    for (int r : rows)
        if (std::int64_t id = model->id_at(r)) ids.push_back(id);
    return ids;
}

QString ExpensesTab::exp_repeat_label() const { return repeat_line->text(); }

void ExpensesTab::refresh_expenses() { redraw(); }

void ExpensesTab::draw(const std::shared_ptr<const Snapshot>& snap) {
    // Every month of every year: the list filters by apartment only.
    auto rows =
        filtered_expense_rows(*snap, PeriodFilter{u(eviewcombo->currentText()), ALL_MONTHS, ""});
    search_.narrow(snap, rows, u(search->text()));
    show_search_result(search_result, search_key(u(search->text())).empty()
                                          ? std::string()
                                          : search_result_text(rows.size()));
    // The widths of the rows shown.
    auto widest = expense_widest_texts(rows);
    fit_->fit({std::make_move_iterator(widest.begin()), std::make_move_iterator(widest.end())});
    model->set_rows(snap, std::move(rows));
}

void ExpensesTab::release() {
    model->clear();
    search_.clear();
}

// The list's apartment filter and its rows as shown, without the record
// number.
ExportRequest ExpensesTab::expenses_export() {
    ExportRequest r;
    r.kind = "expenses";
    r.filter.property = u(eviewcombo->currentText());
    ExpenseTableModel* m = list_model();
    for (int i = 0; i < m->rowCount(); ++i)
        if (const ExpenseRec* e = m->expense_at(i)) r.rows.push_back(expense_pdf_texts(*e));
    return r;
}

ExpenseTableModel* ExpensesTab::list_model() {
    ensure_drawn();
    return model;
}

void ExpensesTab::choose_expense_months() {
    auto picked = MonthDialog::choose(
        month_dialog_start(u(e_date->text()), exp_repeat_months, today()), this);
    switch (picked.outcome) {
        case MonthDialog::Outcome::confirmed:
            exp_repeat_months = std::move(picked.months);
            set_repeat_line(q(repeat_label(exp_repeat_months)));
            break;
        case MonthDialog::Outcome::only_date:
            exp_repeat_months.clear();
            set_repeat_line(q(NO_REPEAT_LABEL));
            break;
        case MonthDialog::Outcome::cancelled:
            break;
    }
}

void ExpensesTab::save_expense() {
    run([&] {
        if (!ctx().closed_months_allowed(
                this, expense_save_touches(ctx().store(), form_texts(),
                                           ctx().prop_id(ecombo->currentText()), exp_repeat_months,
                                           expense_edit_id)))
            return;
        ExpenseSaveOutcome out =
            rr::save_expense(ctx().store(), form_texts(), ctx().prop_id(ecombo->currentText()),
                             exp_repeat_months, expense_edit_id);
        if (!out.saved) {
            if (out.redraw_list) refresh_expenses();
            ctx().show(this, out.notice);
            return;
        }
        // The new state behind the confirmation.
        clear_expense_form();
        ctx().refresh();
        ctx().show(this, out.notice);
    });
}

void ExpensesTab::load_expense_for_edit() {
    auto ids = selected_ids();
    if (ids.empty()) {
        ctx().warning(this, q(EDIT_EXPENSE_TITLE), q(SELECT_EXPENSE_TEXT));
        return;
    }
    run(q(EDIT_EXPENSE_TITLE), [&] {
        auto f = expense_form_texts(ctx().store(), ids.front());
        if (!f) return;
        expense_edit_id = ids.front();
        set_form_texts(*f);
        exp_repeat_months.clear();
        set_repeat_line(q(EDIT_SINGLE_LABEL));
        save_button->setText(q(SAVE_EDIT_TEXT));
    });
}

void ExpensesTab::clear_expense_form() {
    expense_edit_id.reset();
    ExpenseFormTexts f = default_expense_form(today());
    f.property = u(ecombo->currentText());  // the apartment stays chosen
    set_form_texts(f);
    exp_repeat_months.clear();
    set_repeat_line(q(NO_REPEAT_LABEL));
    save_button->setText(q(ADD_TEXT));
}

void ExpensesTab::del_exp() {
    auto ids = selected_ids();
    if (ids.empty()) return;
    if (!ctx().ask_yes_no(this, q(DELETE_EXPENSE_TITLE), q(DELETE_EXPENSE_QUESTION))) return;
    run([&] {
        if (!ctx().closed_months_allowed(this, expense_delete_touches(ctx().store(), ids.front())))
            return;
        delete_expense(ctx().store(), ids.front());
        ctx().refresh();
    });
}

bool ExpensesTab::focus_search() {
    search->setFocus(Qt::ShortcutFocusReason);
    search->selectAll();
    return true;
}

bool ExpensesTab::new_entry() {
    et->clearSelection();
    clear_expense_form();
    ecombo->setFocus(Qt::ShortcutFocusReason);
    return true;
}

bool ExpensesTab::delete_selection() {
    del_exp();
    return true;
}

}  // namespace rr
