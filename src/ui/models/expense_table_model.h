// The expense list: the rows of the last rebuild as pointers into the
// snapshot they came from, which the model keeps alive; each cell is written
// when it is drawn.
#pragma once

#include <QAbstractTableModel>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/snapshot.h"

namespace rr {

class ExpenseTableModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    explicit ExpenseTableModel(QObject* parent = nullptr);

    // rows point into snap, in the order to show them.
    void set_rows(std::shared_ptr<const Snapshot> snap, std::vector<const ExpenseRec*> rows);
    // No rows, and the snapshot let go.
    void clear();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    const ExpenseRec* expense_at(int row) const;
    // The expense id of a row, or 0 outside the list.
    std::int64_t id_at(int row) const;

  private:
    std::shared_ptr<const Snapshot> snap_;
    std::vector<const ExpenseRec*> rows_;
};

}  // namespace rr
