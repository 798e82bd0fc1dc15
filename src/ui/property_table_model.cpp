#include "ui/property_table_model.h"

#include "base/numbers.h"

namespace rr {

namespace {

const char* const COLUMNS[] = {"id",  "name", "address", "owner", "city",
                               "cin", "cir",  "manager", "beds"};

}  // namespace

PropertyTableModel::PropertyTableModel(QObject* parent) : QAbstractTableModel(parent) {}

const QStringList& PropertyTableModel::headings() {
    static const QStringList h{"ID",  "Nome", "Indirizzo",        "Proprietario", "Città",
                               "CIN", "CIR",  "Property manager", "Posti"};
    return h;
}

const std::vector<int>& PropertyTableModel::widths() {
    static const std::vector<int> w{45, 180, 250, 170, 100, 130, 130, 160, 60};
    return w;
}

void PropertyTableModel::set_rows(const std::vector<Row>& rows) {
    beginResetModel();
    lines_.clear();
    lines_.reserve(rows.size());
    for (const Row& r : rows) {
        Line l;
        l.id = whole(r.get("id"));
        for (const char* c : COLUMNS) l.cells << QString::fromStdString(r.get(c).text());
        lines_.push_back(std::move(l));
    }
    endResetModel();
}

std::int64_t PropertyTableModel::id_at(int row) const {
    return row >= 0 && row < static_cast<int>(lines_.size()) ? lines_[row].id : 0;
}

int PropertyTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

int PropertyTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(headings().size());
}

QVariant PropertyTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    return lines_[index.row()].cells.value(index.column());
}

QVariant PropertyTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return headings().value(section);
    return {};
}

}  // namespace rr
