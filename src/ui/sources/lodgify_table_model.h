// The two tables of the Lodgify tab, the mappings and the log: the model
// holds the rows read from the store and the view reads each cell from them.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <string>
#include <vector>

#include "lodgify/properties.h"

namespace rr {

// Rows of type R; each column is one text member of R.
template <class R>
class LodgifyTableModel : public QAbstractTableModel {
  public:
    using Column = std::string R::*;

    LodgifyTableModel(QStringList headings, std::vector<Column> columns, QObject* parent)
        : QAbstractTableModel(parent),
          headings_(std::move(headings)),
          columns_(std::move(columns)) {}

    void set_rows(std::vector<R> rows) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }
    const std::vector<R>& rows() const { return rows_; }
    // The text shown in a cell.
    QString text(int row, int col) const;

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(columns_.size());
    }
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
        return headings_.value(section);
    }

  private:
    QStringList headings_;
    std::vector<Column> columns_;
    std::vector<R> rows_;
};

using LodgifyMappingModel = LodgifyTableModel<MappingRow>;
using LodgifyLogModel = LodgifyTableModel<LogEntry>;

LodgifyMappingModel* lodgify_mapping_model(QObject* parent);
LodgifyLogModel* lodgify_log_model(QObject* parent);

extern template class LodgifyTableModel<MappingRow>;
extern template class LodgifyTableModel<LogEntry>;

}  // namespace rr
