// The owners' contracts as the contracts tab's summary table shows them: one
// line per apartment, pointing into the snapshot it was drawn from.
#pragma once

#include <QAbstractTableModel>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/snapshot.h"

namespace rr {

class ContractTableModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    explicit ContractTableModel(QObject* parent = nullptr);

    // One line per apartment of the snapshot, in name order.
    void set_snapshot(std::shared_ptr<const Snapshot> snap);
    // No lines, and no hold on the snapshot.
    void clear();
    // The apartment id of a line, 0 outside the table.
    std::int64_t id_at(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  private:
    struct Line {
        std::int64_t id = 0;
        const Row* property = nullptr;
        const Row* contract = nullptr;  // null without a contract
    };
    std::shared_ptr<const Snapshot> snap_;
    std::vector<Line> lines_;
};

}  // namespace rr
