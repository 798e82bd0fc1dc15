// Table models of the bookings tab: the booking list and its monthly summary.
// The list points into the snapshot it was drawn from and formats each cell
// on demand, so a long list costs neither copies nor widgets.
#pragma once

#include <QAbstractTableModel>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/booking_list.h"
#include "model/snapshot.h"

namespace rr {

class BookingTableModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    explicit BookingTableModel(QObject* parent = nullptr);

    // Shows rows, bookings of snap in the order to show them; keeps snap
    // alive until the next call or clear().
    void set_bookings(std::shared_ptr<const Snapshot> snap, std::vector<const BookingRec*> rows);
    // Shows nothing and lets go of the snapshot.
    void clear();
    const std::vector<const BookingRec*>& rows() const { return order_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The booking id shown in a row, or 0 outside the list.
    std::int64_t id_at(int row) const;
    const BookingRec* booking_at(int row) const;

  private:
    std::shared_ptr<const Snapshot> snap_;
    std::vector<const BookingRec*> order_;
};

class BookingSummaryModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    explicit BookingSummaryModel(QObject* parent = nullptr);

    void set_rows(std::vector<MonthSummaryRow> rows);
    const std::vector<MonthSummaryRow>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  private:
    std::vector<MonthSummaryRow> rows_;
};

}  // namespace rr
