#include "ui/models/settlement_table_model.h"

#include <QBrush>
#include <QColor>

#include "ui/widgets/widgets.h"

namespace rr {

void SettlementTableModel::set_rows(std::vector<SettlementRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    texts_.clear();
    texts_.reserve(rows_.size());
    for (const SettlementRow& r : rows_) texts_.push_back(settlement_row_texts(r));
    endResetModel();
}

int SettlementTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int SettlementTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(settlement_headers().size());
}

QVariant SettlementTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const auto row = static_cast<std::size_t>(index.row());
    const auto col = static_cast<std::size_t>(index.column());
    if (role == Qt::DisplayRole) return q(texts_[row][col]);
    if (role == Qt::ToolTipRole && col <= 1) return q(texts_[row][col]);
    if (role == Qt::TextAlignmentRole && col >= 2 && col <= 4)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    if (role == Qt::ForegroundRole && index.column() == DIFFERENCE_COLUMN && rows_[row].differs)
        return QBrush(QColor(0xb9, 0x1c, 0x1c));
    return {};
}

QVariant SettlementTableModel::headerData(int section, Qt::Orientation orientation,
                                          int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section < 0 || section >= columnCount()) return {};
    return q(settlement_headers()[static_cast<std::size_t>(section)]);
}

}  // namespace rr
