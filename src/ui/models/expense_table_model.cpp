#include "ui/models/expense_table_model.h"

#include <QBrush>
#include <QColor>

#include "model/expense_records.h"
#include "model/shown_dates.h"

namespace rr {

namespace {

constexpr int DATE_COLUMN = 2;
constexpr int DESCRIPTION_COLUMN = 4;
constexpr int AMOUNT_COLUMN = 6;

}  // namespace

ExpenseTableModel::ExpenseTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void ExpenseTableModel::set_rows(std::shared_ptr<const Snapshot> snap,
                                 std::vector<const ExpenseRec*> rows) {
    beginResetModel();
    snap_ = std::move(snap);
    rows_ = std::move(rows);
    endResetModel();
}

void ExpenseTableModel::clear() {
    beginResetModel();
    rows_.clear();
    rows_.shrink_to_fit();
    snap_.reset();
    endResetModel();
}

int ExpenseTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ExpenseTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(EXPENSE_COLUMNS);
}

QVariant ExpenseTableModel::data(const QModelIndex& index, int role) const {
    const ExpenseRec* e = expense_at(index.row());
    if (!e || index.column() < 0 || index.column() >= static_cast<int>(EXPENSE_COLUMNS)) return {};
    if (index.column() == DATE_COLUMN) {
        if (role == Qt::DisplayRole) return QString::fromStdString(shown_day(e->date, e->when));
        if (e->when) return {};
        if (role == Qt::ForegroundRole)
            return QBrush(QColor(QString::fromUtf8(UNREADABLE_DAY_COLOUR)));
        if (role == Qt::ToolTipRole)
            return QString::fromStdString(unreadable_day_tip(e->date, e->when));
        return {};
    }
    if (role == Qt::DisplayRole)
        return QString::fromStdString(
            expense_cell_text(*e, static_cast<std::size_t>(index.column())));
    if (role == Qt::TextAlignmentRole && index.column() == AMOUNT_COLUMN)
        return QVariant::fromValue(Qt::AlignVCenter | Qt::AlignRight);
    // Its column keeps its width: the whole text on pointing at it.
    if (role == Qt::ToolTipRole && index.column() == DESCRIPTION_COLUMN && !e->description.empty())
        return QString::fromStdString(e->description);
    return {};
}

QVariant ExpenseTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 ||
        section >= static_cast<int>(EXPENSE_COLUMNS))
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromUtf8(expense_columns()[static_cast<std::size_t>(section)].heading);
    if (role == Qt::TextAlignmentRole && section == AMOUNT_COLUMN)
        return QVariant::fromValue(Qt::AlignVCenter | Qt::AlignRight);
    return {};
}

const ExpenseRec* ExpenseTableModel::expense_at(int row) const {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return nullptr;
    return rows_[static_cast<std::size_t>(row)];
}

std::int64_t ExpenseTableModel::id_at(int row) const {
    const ExpenseRec* e = expense_at(row);
    return e ? e->id : 0;
}

}  // namespace rr
