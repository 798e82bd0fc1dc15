#include "ui/models/booking_table_model.h"

#include <QBrush>
#include <QColor>

#include "model/overlaps.h"
#include "model/shown_dates.h"

namespace rr {

namespace {

// Gross and the figures after it, right-aligned as amounts.
constexpr int FIRST_AMOUNT = 6;
constexpr int CHECKIN_COLUMN = 4;
constexpr int CHECKOUT_COLUMN = 5;

}  // namespace

BookingTableModel::BookingTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void BookingTableModel::set_bookings(std::shared_ptr<const Snapshot> snap,
                                     std::vector<const BookingRec*> rows) {
    beginResetModel();
    order_ = std::move(rows);
    snap_ = std::move(snap);
    endResetModel();
}

void BookingTableModel::clear() {
    beginResetModel();
    order_ = {};
    snap_.reset();
    endResetModel();
}

int BookingTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(order_.size());
}

int BookingTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(BOOKING_COLUMNS);
}

QVariant BookingTableModel::data(const QModelIndex& index, int role) const {
    const BookingRec* b = booking_at(index.row());
    if (!b || index.column() < 0 || index.column() >= static_cast<int>(BOOKING_COLUMNS)) return {};
    if (index.column() == CHECKIN_COLUMN || index.column() == CHECKOUT_COLUMN) {
        const bool in = index.column() == CHECKIN_COLUMN;
        const std::string& stored = in ? b->checkin : b->checkout;
        const std::optional<Date>& read = in ? b->checkin_date : b->checkout_date;
        if (role == Qt::DisplayRole) return QString::fromStdString(shown_day(stored, read));
        if (read) return {};
        if (role == Qt::ForegroundRole)
            return QBrush(QColor(QString::fromUtf8(UNREADABLE_DAY_COLOUR)));
        if (role == Qt::ToolTipRole)
            return QString::fromStdString(unreadable_day_tip(stored, read));
        return {};
    }
    if (role == Qt::DisplayRole)
        return QString::fromStdString(
            booking_cell_text(*b, static_cast<std::size_t>(index.column())));
    if (role == Qt::TextAlignmentRole && index.column() >= FIRST_AMOUNT)
        return QVariant::fromValue(Qt::AlignVCenter | Qt::AlignRight);
    // The id of a booking that shares nights with another, unchecked, in red.
    if (index.column() == 0 && snap_ && (role == Qt::ForegroundRole || role == Qt::ToolTipRole)) {
        const OverlapReport& r = snap_->overlaps();
        if (!r.in_open_pair(b->id)) return {};
        if (role == Qt::ForegroundRole) return QBrush(QColor(QStringLiteral("#c62828")));
        return QString::fromStdString(overlap_tooltip(r, b->id));
    }
    return {};
}

QVariant BookingTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 ||
        section >= static_cast<int>(BOOKING_COLUMNS))
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter |
                                   (section >= FIRST_AMOUNT ? Qt::AlignRight : Qt::AlignLeft));
    if (role != Qt::DisplayRole) return {};
    return QString::fromUtf8(booking_columns()[static_cast<std::size_t>(section)].heading);
}

const BookingRec* BookingTableModel::booking_at(int row) const {
    if (row < 0 || row >= static_cast<int>(order_.size())) return nullptr;
    return order_[static_cast<std::size_t>(row)];
}

std::int64_t BookingTableModel::id_at(int row) const {
    const BookingRec* b = booking_at(row);
    return b ? b->id : 0;
}

BookingSummaryModel::BookingSummaryModel(QObject* parent) : QAbstractTableModel(parent) {}

void BookingSummaryModel::set_rows(std::vector<MonthSummaryRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int BookingSummaryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int BookingSummaryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(SUMMARY_COLUMNS);
}

QVariant BookingSummaryModel::data(const QModelIndex& index, int role) const {
    if (index.row() < 0 || index.row() >= static_cast<int>(rows_.size()) || index.column() < 0 ||
        index.column() >= static_cast<int>(SUMMARY_COLUMNS))
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromStdString(summary_row_texts(rows_[static_cast<std::size_t>(
            index.row())])[static_cast<std::size_t>(index.column())]);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter |
                                   (index.column() == 0 ? Qt::AlignLeft : Qt::AlignRight));
    return {};
}

QVariant BookingSummaryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 ||
        section >= static_cast<int>(SUMMARY_COLUMNS))
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromUtf8(
            booking_summary_columns()[static_cast<std::size_t>(section)].heading);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter |
                                   (section == 0 ? Qt::AlignLeft : Qt::AlignRight));
    return {};
}

}  // namespace rr
