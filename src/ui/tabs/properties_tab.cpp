#include "ui/tabs/properties_tab.h"

#include <QCompleter>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/frame/tab_context.h"
#include "ui/models/property_table_model.h"
#include "ui/widgets/column_fit.h"
#include "ui/widgets/field_table.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/widgets.h"

namespace rr {

namespace {

const FieldSpec FIELDS[] = {
    {"name", "Nome", 22},
    {"address", "Indirizzo", 28},
    {"owner", "Proprietario", 22},
    {"city", "Città", 14},
    {"cin", "CIN", 16},
    {"cir", "CIR", 16},
    {"manager", "Property manager", 20},
    {"beds", "Posti letto", 10},
    {"city_tax_period", "Periodo imposta di soggiorno", 14},
    {"city_tax_due_days", "Giorni per il versamento", 10},
    {"alloggiati_id", "ID appartamento Alloggiati", 10},
    // The notes fill the two columns they span.
    {"notes", "Note", 40, 2},
};

}  // namespace

PropertiesTab::PropertiesTab(TabContext& ctx, QWidget* parent)
    : Tab(ctx, QStringLiteral("Immobili"), parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    outer->setSpacing(10);

    auto* form_box = new QWidget(this);
    auto* grid = new QGridLayout(form_box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(3);
    // Four a row; each column is as wide as its wider entry, the narrower
    // one keeps its own width.
    FieldTableLook look;
    look.columns = 4;
    look.wide_grows = true;
    fields = add_field_table(grid, form_box, FIELDS, look);
    // The buttons wrap when the window is too narrow for all four.
    auto* buttons_box = new QWidget(form_box);
    auto* buttons = new FlowLayout(buttons_box, 6, 4);
    add_button = new QPushButton(QStringLiteral("Aggiungi immobile"), buttons_box);
    edit_button = new QPushButton(QStringLiteral("Modifica immobile"), buttons_box);
    delete_button = new QPushButton(QStringLiteral("Elimina selezionato"), buttons_box);
    clear_button = new QPushButton(QStringLiteral("Pulisci campi"), buttons_box);
    for (QPushButton* b : {add_button, edit_button, delete_button, clear_button})
        buttons->addWidget(b);
    // Under the fields: the notes span the last two columns, so a place
    // beside them would lie over their second half.
    grid->addWidget(buttons_box, 6, 0, 1, 5);
    // The comune's periods, offered as the field is typed.
    auto* periods =
        new QCompleter(QStringList{QStringLiteral("Mensile"), QStringLiteral("Trimestrale"),
                                   QStringLiteral("Semestrale"), QStringLiteral("Annuale")},
                       fields.at("city_tax_period"));
    periods->setCaseSensitivity(Qt::CaseInsensitive);
    periods->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    fields.at("city_tax_period")->setCompleter(periods);
    fields.at("city_tax_period")->setPlaceholderText(QStringLiteral("Trimestrale"));
    fields.at("city_tax_due_days")->setPlaceholderText(QStringLiteral("15"));
    grid->setColumnStretch(4, 1);
    outer->addWidget(form_box);

    table = new QTableView(this);
    model_ = new PropertyTableModel(table);
    table->setModel(model_);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Its delete removes one apartment: one row selected at a time.
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(false);
    table->verticalHeader()->hide();
    table->setAlternatingRowColors(false);
    fit_ = new ColumnFit(table, PropertyTableModel::roles());
    outer->addWidget(table, 1);

    connect(add_button, &QPushButton::clicked, this, &PropertiesTab::add_prop);
    connect(edit_button, &QPushButton::clicked, this, &PropertiesTab::edit_prop);
    connect(delete_button, &QPushButton::clicked, this, &PropertiesTab::del_prop);
    connect(clear_button, &QPushButton::clicked, this, &PropertiesTab::clear_property_form);
    connect(table, &QTableView::doubleClicked, this, &PropertiesTab::load_selected_property);
}

void PropertiesTab::draw(const std::shared_ptr<const Snapshot>& snap) {
    model_->set_snapshot(snap);
    fit_->fit(model_->widest_texts());
}

void PropertiesTab::release() { model_->clear(); }

PropertyTableModel* PropertiesTab::table_model() {
    ensure_drawn();
    return model_;
}

PropertyFields PropertiesTab::form() const { return read_fields<PropertyFields>(fields); }

void PropertiesTab::set_form(const PropertyFields& f) { write_fields(fields, f); }

std::vector<std::int64_t> PropertiesTab::selected_ids() {
    ensure_drawn();
    std::vector<int> rows;
    for (const QModelIndex& ix : table->selectionModel()->selectedRows()) rows.push_back(ix.row());
    std::sort(rows.begin(), rows.end());
    std::vector<std::int64_t> ids;
    for (int r : rows) ids.push_back(model_->id_at(r));
    return ids;
}

void PropertiesTab::add_prop() {
    run([&] {
        PropertyOutcome out = add_property(ctx().store(), form());
        if (!out.written) return ctx().show(this, out.notice);
        clear_property_form();
        ctx().refresh();
    });
}

void PropertiesTab::edit_prop() {
    run([&] {
        PropertyOutcome out = edit_property(ctx().store(), selected_ids(), form());
        if (!out.written) return ctx().show(this, out.notice);
        ctx().refresh();
        clear_property_form();
        ctx().show(this, out.notice);
    });
}

void PropertiesTab::del_prop() {
    run([&] {
        std::vector<std::int64_t> ids = selected_ids();
        if (ids.empty()) return;
        if (!ctx().ask_yes_no(this, q(DELETE_PROPERTY_TITLE), q(DELETE_PROPERTY_QUESTION))) return;
        delete_property(ctx().store(), ids.front());
        ctx().refresh();
    });
}

void PropertiesTab::clear_property_form() {
    for (auto& [key, edit] : fields) edit->clear();
}

void PropertiesTab::load_selected_property() {
    run([&] {
        LoadOutcome out = load_property(ctx().store(), selected_ids());
        if (out.notice) return ctx().show(this, out.notice);
        if (out.fields) set_form(*out.fields);
    });
}

bool PropertiesTab::new_entry() {
    table->clearSelection();
    clear_property_form();
    fields.at(FIELDS[0].key)->setFocus(Qt::ShortcutFocusReason);
    return true;
}

bool PropertiesTab::delete_selection() {
    del_prop();
    return true;
}

QString PropertiesTab::first_step() const {
    return QString::fromUtf8(
        "Per cominciare, scrivi qui il nome del primo appartamento (e la citt\u00e0) e premi "
        "\u00abAggiungi immobile\u00bb.");
}

}  // namespace rr
