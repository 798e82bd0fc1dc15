// A read-only table of texts built in the core (summary lines, monthly lines,
// the manager's rows): the view shows them as they are, and the exports read
// back the very rows shown.
#pragma once

#include <QAbstractTableModel>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "model/dashboard_rows.h"
#include "model/snapshot.h"

class QTableView;

namespace rr {

using TextRows = std::vector<std::vector<std::string>>;

class TextTableModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    TextTableModel(std::vector<TableColumn> columns, QObject* parent = nullptr);

    // snap: the data the rows were built from, kept while they are shown.
    void set_rows(std::shared_ptr<const Snapshot> snap, TextRows rows);
    template <std::size_t N>
    void set_rows(std::shared_ptr<const Snapshot> snap,
                  const std::vector<std::array<std::string, N>>& rows) {
        TextRows out;
        out.reserve(rows.size());
        for (const auto& r : rows) out.emplace_back(r.begin(), r.end());
        set_rows(std::move(snap), std::move(out));
    }

    // Lets go of the snapshot; the texts stay shown until the next rows.
    void release() { snap_.reset(); }

    const TextRows& rows() const { return rows_; }
    const std::vector<TableColumn>& columns() const { return columns_; }
    const std::shared_ptr<const Snapshot>& snapshot() const { return snap_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  private:
    std::vector<TableColumn> columns_;
    std::shared_ptr<const Snapshot> snap_;
    TextRows rows_;
};

// A table view over the model: no editing, no selection highlight needed,
// the columns at their starting widths.
QTableView* text_table(QWidget* parent, TextTableModel* model);
// Widens each column that its widest text (or heading) does not fit.
void fit_columns(QTableView* view);

}  // namespace rr
