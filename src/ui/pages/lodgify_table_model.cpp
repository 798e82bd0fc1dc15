#include "ui/pages/lodgify_table_model.h"

#include "base/dates.h"

namespace rr {

template <class R>
QString LodgifyTableModel<R>::text(int row, int col) const {
    if (row < 0 || row >= rowCount() || col < 0 || col >= columnCount()) return {};
    const std::string& cell =
        rows_[static_cast<std::size_t>(row)].*columns_[static_cast<std::size_t>(col)];
    QString out = QString::fromStdString(col == time_column_ ? shown_time(cell) : cell);
    // A row is one line high: an error text of several lines reads on one,
    // whole in its tooltip.
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out;
}

template <class R>
QVariant LodgifyTableModel<R>::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    if (role == Qt::DisplayRole) return text(index.row(), index.column());
    // The time as shown; any other text whole, lines and all.
    if (role == Qt::ToolTipRole && index.column() == time_column_)
        return text(index.row(), index.column());
    if (role == Qt::ToolTipRole)
        return QString::fromStdString(rows_[static_cast<std::size_t>(index.row())].*
                                      columns_[static_cast<std::size_t>(index.column())]);
    return {};
}

template class LodgifyTableModel<SourceMappingRow>;
template class LodgifyTableModel<SourceLogEntry>;

LodgifyMappingModel* lodgify_mapping_model(QObject* parent) {
    return new LodgifyMappingModel(
        {"Immobile Rorora Rovorez", "ID Lodgify", "Immobile Lodgify"},
        {&SourceMappingRow::property, &SourceMappingRow::remote_id, &SourceMappingRow::remote_name},
        parent);
}

SourceLogModel* source_log_model(QObject* parent) {
    return new SourceLogModel(
        {"Data/ora", "Livello", "Messaggio"},
        {&SourceLogEntry::created_at, &SourceLogEntry::level, &SourceLogEntry::message}, parent, 0);
}

}  // namespace rr
