// The rows of the "Liquidazioni" tab: one per apartment with a contract,
// the difference in red when the figures moved since the closing.
#pragma once

#include <QAbstractTableModel>
#include <memory>
#include <string>
#include <vector>

#include "model/settlements.h"

namespace rr {

class SettlementTableModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    using QAbstractTableModel::QAbstractTableModel;

    void set_rows(std::vector<SettlementRow> rows);
    void clear() { set_rows({}); }
    const std::vector<SettlementRow>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    static constexpr int DIFFERENCE_COLUMN = 4;

  private:
    std::vector<SettlementRow> rows_;
    std::vector<std::vector<std::string>> texts_;
};

}  // namespace rr
