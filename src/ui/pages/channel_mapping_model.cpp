#include "ui/pages/channel_mapping_model.h"

#include <array>

namespace rr {

namespace {

constexpr std::array<const char*, 3> HEADINGS = {"Immobile Rorora Rovorez", "ID remoto",
                                                 "Immobile Channel Manager"};

}  // namespace

void ChannelMappingModel::set_rows(std::vector<SourceMappingRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

QString ChannelMappingModel::text(int row, int col) const {
    if (row < 0 || row >= rowCount() || col < 0 || col >= columnCount()) return {};
    const SourceMappingRow& r = rows_[static_cast<std::size_t>(row)];
    const std::string& cell = col == 0 ? r.property : col == 1 ? r.remote_id : r.remote_name;
    return QString::fromStdString(cell);
}

int ChannelMappingModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ChannelMappingModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(HEADINGS.size());
}

QVariant ChannelMappingModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return text(index.row(), index.column());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}

QVariant ChannelMappingModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    if (role == Qt::DisplayRole)
        return QString::fromUtf8(HEADINGS[static_cast<std::size_t>(section)]);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}

}  // namespace rr
