// The apartments as the Properties tab's table shows them.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "base/value.h"

namespace rr {

class PropertyTableModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    explicit PropertyTableModel(QObject* parent = nullptr);

    // Replaces every line; properties rows in the order to show them.
    void set_rows(const std::vector<Row>& rows);
    std::int64_t id_at(int row) const;

    static const QStringList& headings();
    static const std::vector<int>& widths();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  private:
    struct Line {
        std::int64_t id = 0;
        QStringList cells;
    };
    std::vector<Line> lines_;
};

}  // namespace rr
