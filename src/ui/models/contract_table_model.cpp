#include "ui/models/contract_table_model.h"

#include "base/numbers.h"
#include "model/contract_records.h"

namespace rr {

ContractTableModel::ContractTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void ContractTableModel::set_snapshot(std::shared_ptr<const Snapshot> snap) {
    beginResetModel();
    lines_.clear();
    snap_ = std::move(snap);
    if (snap_) {
        lines_.reserve(snap_->properties.size());
        for (const Row& p : snap_->properties) {
            Line l;
            l.id = whole(p.get("id"));
            l.property = &p;
            auto it = snap_->contracts.find(l.id);
            if (it != snap_->contracts.end()) l.contract = &it->second;
            lines_.push_back(l);
        }
    }
    endResetModel();
}

void ContractTableModel::clear() {
    beginResetModel();
    lines_.clear();
    snap_.reset();
    endResetModel();
}

std::int64_t ContractTableModel::id_at(int row) const {
    return row >= 0 && row < static_cast<int>(lines_.size()) ? lines_[row].id : 0;
}

int ContractTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

int ContractTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(contract_columns().size());
}

QVariant ContractTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    if (index.row() >= static_cast<int>(lines_.size()) || index.column() >= columnCount())
        return {};
    const Line& l = lines_[index.row()];
    return QString::fromStdString(
        contract_cell(*l.property, l.contract, contract_columns()[index.column()].key));
}

QVariant ContractTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
    if (section < 0 || section >= columnCount()) return {};
    return QString::fromUtf8(contract_columns()[section].heading);
}

}  // namespace rr
