#include "ui/models/property_table_model.h"

#include <algorithm>

#include "base/numbers.h"

namespace rr {

namespace {

const char* const COLUMNS[] = {"id",  "name", "address", "owner", "city",
                               "cin", "cir",  "manager", "beds"};
constexpr int COLUMN_COUNT = 9;

}  // namespace

PropertyTableModel::PropertyTableModel(QObject* parent) : QAbstractTableModel(parent) {}

const QStringList& PropertyTableModel::headings() {
    static const QStringList h{"ID",  "Nome", "Indirizzo",        "Proprietario", "Città",
                               "CIN", "CIR",  "Property manager", "Posti"};
    return h;
}

const std::vector<ColumnRole>& PropertyTableModel::roles() {
    using enum ColumnRole;
    static const std::vector<ColumnRole> r{whole, text,  text, text, text,
                                           whole, whole, text, whole};
    return r;
}

void PropertyTableModel::set_snapshot(std::shared_ptr<const Snapshot> snap) {
    beginResetModel();
    snap_ = std::move(snap);
    endResetModel();
}

void PropertyTableModel::clear() {
    beginResetModel();
    snap_.reset();
    endResetModel();
}

std::string PropertyTableModel::cell(int row, int col) const {
    return snap_->properties[static_cast<std::size_t>(row)].get(COLUMNS[col]).text();
}

std::int64_t PropertyTableModel::id_at(int row) const {
    if (row < 0 || row >= rowCount()) return 0;
    return whole(snap_->properties[static_cast<std::size_t>(row)].get("id"));
}

std::vector<std::vector<std::string>> PropertyTableModel::widest_texts() const {
    // Few rows (one per apartment): the longest text of each column by bytes.
    std::vector<std::vector<std::string>> out(COLUMN_COUNT);
    const int rows = rowCount();
    for (int c = 0; c < COLUMN_COUNT; ++c) {
        std::string best;
        for (int r = 0; r < rows; ++r) {
            std::string t = cell(r, c);
            if (t.size() > best.size()) best = std::move(t);
        }
        if (!best.empty()) out[static_cast<std::size_t>(c)].push_back(std::move(best));
    }
    return out;
}

int PropertyTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !snap_ ? 0 : static_cast<int>(snap_->properties.size());
}

int PropertyTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : COLUMN_COUNT;
}

QVariant PropertyTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole || index.row() >= rowCount() ||
        index.column() >= COLUMN_COUNT)
        return {};
    return QString::fromStdString(cell(index.row(), index.column()));
}

QVariant PropertyTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return headings().value(section);
    return {};
}

}  // namespace rr
