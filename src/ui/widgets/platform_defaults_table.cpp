#include "ui/widgets/platform_defaults_table.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "base/text.h"
#include "ui/widgets/widgets.h"

namespace rr {

const std::vector<PlatformDefaultsTable::Column>& PlatformDefaultsTable::columns() {
    static const std::vector<Column> c = {
        {"Il portale incassa e applica la ritenuta", &PlatformDefault::portal_withholds},
        {"Il portale riscuote l'imposta di soggiorno", &PlatformDefault::portal_collects_city_tax},
    };
    return c;
}

PlatformDefaultsTable::PlatformDefaultsTable(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("platform_defaults"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(6);
    table = new QTableWidget(0, 1 + static_cast<int>(columns().size()), this);
    table->setObjectName(QStringLiteral("platform_defaults_table"));
    QStringList headings{QStringLiteral("Piattaforma")};
    for (const Column& c : columns()) headings << QString::fromUtf8(c.heading);
    table->setHorizontalHeaderLabels(headings);
    table->verticalHeader()->hide();
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    for (int c = 1; c < table->columnCount(); ++c)
        table->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    lay->addWidget(table);

    auto* row = new QHBoxLayout();
    new_platform = entry(this, 18);
    new_platform->setObjectName(QStringLiteral("new_platform"));
    new_platform->setPlaceholderText(QStringLiteral("Nuova piattaforma"));
    add_button = new QPushButton(QStringLiteral("Aggiungi piattaforma"), this);
    save_button = new QPushButton(QStringLiteral("Salva piattaforme"), this);
    save_button->setObjectName(QStringLiteral("save_platform_defaults"));
    row->addWidget(new_platform);
    row->addWidget(add_button);
    row->addWidget(save_button);
    row->addStretch(1);
    lay->addLayout(row);

    connect(add_button, &QPushButton::clicked, this, [this] {
        const QString name = new_platform->text();
        if (add_platform(u(name)))
            new_platform->clear();
        else
            emit add_refused(name);
    });
    connect(save_button, &QPushButton::clicked, this, &PlatformDefaultsTable::save_requested);
}

void PlatformDefaultsTable::set_defaults(const std::vector<PlatformDefault>& rows) {
    table->setRowCount(0);
    for (const PlatformDefault& d : rows) {
        const int r = table->rowCount();
        table->insertRow(r);
        table->setItem(r, 0, new QTableWidgetItem(q(d.platform)));
        for (std::size_t c = 0; c < columns().size(); ++c) {
            auto* item = new QTableWidgetItem();
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(d.*columns()[c].flag ? Qt::Checked : Qt::Unchecked);
            table->setItem(r, static_cast<int>(c) + 1, item);
        }
    }
    // Every row in view: a handful of platforms.
    int h = table->horizontalHeader()->sizeHint().height() + 2 * table->frameWidth() + 2;
    for (int r = 0; r < table->rowCount(); ++r) h += table->rowHeight(r);
    table->setFixedHeight(h);
}

std::vector<PlatformDefault> PlatformDefaultsTable::defaults() const {
    std::vector<PlatformDefault> out;
    for (int r = 0; r < table->rowCount(); ++r) {
        PlatformDefault d;
        d.platform = u(table->item(r, 0)->text());
        for (std::size_t c = 0; c < columns().size(); ++c)
            d.*columns()[c].flag =
                table->item(r, static_cast<int>(c) + 1)->checkState() == Qt::Checked;
        out.push_back(std::move(d));
    }
    return out;
}

bool PlatformDefaultsTable::add_platform(const std::string& name) {
    const std::string n = trim(name);
    if (n.empty()) return false;
    std::vector<PlatformDefault> rows = defaults();
    for (const PlatformDefault& d : rows)
        if (ascii_lower(d.platform) == ascii_lower(n)) return false;
    PlatformDefault d;
    d.platform = n;
    rows.push_back(d);
    set_defaults(rows);
    return true;
}

}  // namespace rr
