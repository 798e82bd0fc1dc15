#include "ui/properties_tab.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/dialogs.h"
#include "ui/property_table_model.h"
#include "ui/style.h"
#include "ui/tab_context.h"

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

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

PropertiesTab::PropertiesTab(TabContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    setObjectName(style::TAB_FRAME);
    setAttribute(Qt::WA_StyledBackground, true);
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
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(6);
    add_button = new QPushButton(QStringLiteral("Aggiungi immobile"), form_box);
    edit_button = new QPushButton(QStringLiteral("Modifica immobile"), form_box);
    delete_button = new QPushButton(QStringLiteral("Elimina selezionato"), form_box);
    clear_button = new QPushButton(QStringLiteral("Pulisci campi"), form_box);
    for (QPushButton* b : {add_button, edit_button, delete_button, clear_button})
        buttons->addWidget(b);
    buttons->addStretch(1);
    grid->addLayout(buttons, 5, 3, 1, 2);
    grid->setColumnStretch(4, 1);
    outer->addWidget(form_box);

    table = new QTableView(this);
    model = new PropertyTableModel(table);
    table->setModel(model);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->setAlternatingRowColors(false);
    const auto& widths = PropertyTableModel::widths();
    for (int c = 0; c < static_cast<int>(widths.size()); ++c) table->setColumnWidth(c, widths[c]);
    table->horizontalHeader()->setStretchLastSection(false);
    outer->addWidget(table, 1);

    connect(add_button, &QPushButton::clicked, this, &PropertiesTab::add_prop);
    connect(edit_button, &QPushButton::clicked, this, &PropertiesTab::edit_prop);
    connect(delete_button, &QPushButton::clicked, this, &PropertiesTab::del_prop);
    connect(clear_button, &QPushButton::clicked, this, &PropertiesTab::clear_property_form);
    connect(table, &QTableView::doubleClicked, this, &PropertiesTab::load_selected_property);
}

PropertyFields PropertiesTab::form() const {
    PropertyFields f;
    for (const std::string& k : PropertyFields::keys()) f[k] = fields.at(k)->text().toStdString();
    return f;
}

void PropertiesTab::set_form(const PropertyFields& f) {
    for (const std::string& k : PropertyFields::keys()) fields.at(k)->setText(q(f[k]));
}

std::vector<std::int64_t> PropertiesTab::selected_ids() const {
    std::vector<int> rows;
    for (const QModelIndex& ix : table->selectionModel()->selectedRows()) rows.push_back(ix.row());
    std::sort(rows.begin(), rows.end());
    std::vector<std::int64_t> ids;
    for (int r : rows) ids.push_back(model->id_at(r));
    return ids;
}

void PropertiesTab::show(const Notice& n) {
    if (n.kind == Notice::Kind::warning)
        dialogs::warning(this, q(n.title), q(n.text));
    else if (n.kind == Notice::Kind::information)
        dialogs::information(this, q(n.title), q(n.text));
}

void PropertiesTab::failed(const std::exception& e) {
    dialogs::error(this, QStringLiteral("Immobili"), QString::fromUtf8(e.what()));
}

void PropertiesTab::add_prop() {
    try {
        PropertyOutcome out = add_property(ctx_.store(), form());
        if (!out.written) return show(out.notice);
        clear_property_form();
        ctx_.refresh();
    } catch (const std::exception& e) {
        failed(e);
    }
}

void PropertiesTab::edit_prop() {
    try {
        PropertyOutcome out = edit_property(ctx_.store(), selected_ids(), form());
        if (!out.written) return show(out.notice);
        ctx_.refresh();
        clear_property_form();
        show(out.notice);
    } catch (const std::exception& e) {
        failed(e);
    }
}

void PropertiesTab::del_prop() {
    try {
        std::vector<std::int64_t> ids = selected_ids();
        if (ids.empty()) return;
        if (!dialogs::ask_yes_no(this, q(DELETE_PROPERTY_TITLE), q(DELETE_PROPERTY_QUESTION)))
            return;
        delete_property(ctx_.store(), ids.front());
        ctx_.refresh();
    } catch (const std::exception& e) {
        failed(e);
    }
}

void PropertiesTab::clear_property_form() {
    for (auto& [key, edit] : fields) edit->clear();
}

void PropertiesTab::load_selected_property() {
    try {
        LoadOutcome out = load_property(ctx_.store(), selected_ids());
        if (out.notice) return show(out.notice);
        if (out.fields) set_form(*out.fields);
    } catch (const std::exception& e) {
        failed(e);
    }
}

}  // namespace rr
