#include "ui/tabs/properties_tab.h"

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
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/widgets.h"

namespace rr {

namespace {

struct FieldSpec {
    const char* key;
    const char* label;
    int chars;
};

const FieldSpec FIELDS[] = {
    {"name", "Nome", 22},
    {"address", "Indirizzo", 28},
    {"owner", "Proprietario", 22},
    {"city", "Città", 14},
    {"cin", "CIN", 16},
    {"cir", "CIR", 16},
    {"manager", "Property manager", 20},
    {"beds", "Posti letto", 10},
    {"notes", "Note", 80},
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
    const int char_w = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    int i = 0;
    for (const FieldSpec& fs : FIELDS) {
        auto* label = new QLabel(QString::fromUtf8(fs.label), form_box);
        auto* edit = new QLineEdit(form_box);
        fields[fs.key] = edit;
        if (i < 8) {
            // Each column is as wide as its wider entry; the narrower one
            // keeps its own width.
            edit->setFixedWidth(char_w * fs.chars + 12);
            int row = (i / 4) * 2, col = i % 4;
            grid->addWidget(label, row, col);
            grid->addWidget(edit, row + 1, col, Qt::AlignLeft);
        } else {
            // The notes fill the three columns they span.
            edit->setMinimumWidth(char_w * 40);
            grid->addWidget(label, 4, 0);
            grid->addWidget(edit, 5, 0, 1, 3);
        }
        ++i;
    }
    // The buttons follow the notes on their line and continue below them
    // when the window is too narrow for all four.
    auto* buttons_box = new QWidget(form_box);
    auto* buttons = new FlowLayout(buttons_box, 6, 4);
    add_button = new QPushButton(QStringLiteral("Aggiungi immobile"), buttons_box);
    edit_button = new QPushButton(QStringLiteral("Modifica immobile"), buttons_box);
    delete_button = new QPushButton(QStringLiteral("Elimina selezionato"), buttons_box);
    clear_button = new QPushButton(QStringLiteral("Pulisci campi"), buttons_box);
    for (QPushButton* b : {add_button, edit_button, delete_button, clear_button})
        buttons->addWidget(b);
    grid->addWidget(buttons_box, 5, 3, 1, 2, Qt::AlignTop);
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

PropertyFields PropertiesTab::form() const {
    PropertyFields f;
    for (const std::string& k : PropertyFields::keys()) f[k] = fields.at(k)->text().toStdString();
    return f;
}

void PropertiesTab::set_form(const PropertyFields& f) {
    for (const std::string& k : PropertyFields::keys()) set_field(fields.at(k), q(f[k]));
}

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

}  // namespace rr
