// The apartments as the Properties tab's table shows them: rows of the
// snapshot it was drawn from, each cell read when the view asks for it.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/snapshot.h"
#include "ui/widgets/column_fit.h"

namespace rr {

class PropertyTableModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    explicit PropertyTableModel(QObject* parent = nullptr);

    // Shows the snapshot's apartments, in its order (by name); keeps snap
    // alive until the next call or clear().
    void set_snapshot(std::shared_ptr<const Snapshot> snap);
    void clear();
    std::int64_t id_at(int row) const;

    static const QStringList& headings();
    // How each column takes its width.
    static const std::vector<ColumnRole>& roles();
    // Per column, the few texts that decide its width.
    std::vector<std::vector<std::string>> widest_texts() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  private:
    std::string cell(int row, int col) const;

    std::shared_ptr<const Snapshot> snap_;
};

}  // namespace rr
