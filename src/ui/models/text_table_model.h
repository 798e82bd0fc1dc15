// A read-only table of texts built in the core (summary lines, monthly lines,
// the manager's rows): the view shows them as they are, and the exports read
// back the very rows shown.
#pragma once

#include <QAbstractTableModel>
#include <array>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "model/dashboard_rows.h"
#include "model/snapshot.h"
#include "ui/widgets/column_fit.h"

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

    // A last line under the rows, in bold ("Totale"), shown but not one of
    // rows(): the exports that read the rows leave it out. Empty: none.
    // The next set_rows takes it away.
    void set_total(std::vector<std::string> total);
    const std::vector<std::string>& total() const { return total_; }

    // The headings on two lines (the whole one as tooltip): for tables of
    // many narrow columns.
    void set_two_line_headings(bool on) { two_lines_ = on; }
    // A text cut by its column shows whole on hovering.
    void set_texts_as_tooltips(bool on) { tooltips_ = on; }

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
    std::vector<std::string> total_;
    bool two_lines_ = false;
    bool tooltips_ = false;
};

// A table view over the model: no editing, one row selectable, the columns
// fitted to the view (right-aligned ones whole, the others sharing the room
// left unless whole lists them).
QTableView* text_table(QWidget* parent, TextTableModel* model,
                       std::initializer_list<int> whole = {});

}  // namespace rr
