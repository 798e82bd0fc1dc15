// The tables of the Lodgify tab, the mappings and the log, and the log of
// the other providers: the model holds the rows read from the store and the
// view reads each cell from them.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <string>
#include <vector>

#include "channels/config.h"
#include "lodgify/properties.h"

namespace rr {

// Rows of type R; each column is one text member of R.
template <class R>
class LodgifyTableModel : public QAbstractTableModel {
  public:
    using Column = std::string R::*;

    // time_column: a column of stored times, shown as the window shows
    // times (its tooltip keeps the stored form).
    LodgifyTableModel(QStringList headings, std::vector<Column> columns, QObject* parent,
                      int time_column = -1)
        : QAbstractTableModel(parent),
          headings_(std::move(headings)),
          columns_(std::move(columns)),
          time_column_(time_column) {}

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
    int time_column_;
    std::vector<R> rows_;
};

using LodgifyMappingModel = LodgifyTableModel<SourceMappingRow>;
// The log of any source, Lodgify's or a provider's.
using SourceLogModel = LodgifyTableModel<SourceLogEntry>;

LodgifyMappingModel* lodgify_mapping_model(QObject* parent);
SourceLogModel* source_log_model(QObject* parent);

extern template class LodgifyTableModel<SourceMappingRow>;
extern template class LodgifyTableModel<SourceLogEntry>;

}  // namespace rr
