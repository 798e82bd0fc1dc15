// Table models of the bookings tab: the booking list and its monthly summary.
// They hold the rows of the last rebuild and format each cell on demand, so
// a long list costs no widgets.
#pragma once

#include <QAbstractTableModel>
#include <cstdint>
#include <vector>

#include "model/booking_list.h"
#include "model/snapshot.h"

namespace rr {

class BookingTableModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    explicit BookingTableModel(QObject* parent = nullptr);

    // Takes the listed bookings (any order) and shows them sorted.
    void set_bookings(std::vector<BookingRec> recs, const BookingSort& sort);
    // Shows the same bookings in another order.

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The booking id shown in a row, or 0 outside the list.
    std::int64_t id_at(int row) const;
    const BookingRec* booking_at(int row) const;

  private:
    std::vector<BookingRec> recs_;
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
