// The association table of the "Altri Channel Manager" page: the rows read
// from the store, one text per cell.
#pragma once

#include <QAbstractTableModel>
#include <vector>

#include "channels/properties.h"

namespace rr {

class ChannelMappingModel : public QAbstractTableModel {
  public:
    explicit ChannelMappingModel(QObject* parent) : QAbstractTableModel(parent) {}

    void set_rows(std::vector<SourceMappingRow> rows);
    const std::vector<SourceMappingRow>& rows() const { return rows_; }
    QString text(int row, int col) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  private:
    std::vector<SourceMappingRow> rows_;
};

}  // namespace rr
