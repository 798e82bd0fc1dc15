#include "ui/models/text_table_model.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QTableView>
#include <algorithm>

#include "model/headings.h"

namespace rr {

TextTableModel::TextTableModel(std::vector<TableColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)) {}

void TextTableModel::set_rows(std::shared_ptr<const Snapshot> snap, TextRows rows) {
    beginResetModel();
    snap_ = std::move(snap);
    rows_ = std::move(rows);
    total_.clear();
    endResetModel();
}

void TextTableModel::set_total(std::vector<std::string> total) {
    const bool had = !total_.empty();
    if (had) {
        beginRemoveRows({}, static_cast<int>(rows_.size()), static_cast<int>(rows_.size()));
        total_.clear();
        endRemoveRows();
    }
    if (total.empty()) return;
    beginInsertRows({}, static_cast<int>(rows_.size()), static_cast<int>(rows_.size()));
    total_ = std::move(total);
    endInsertRows();
}

int TextTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size() + (total_.empty() ? 0 : 1));
}

int TextTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant TextTableModel::data(const QModelIndex& index, int role) const {
    if (role == Qt::ToolTipRole && tooltips_) role = Qt::DisplayRole;
    if (index.row() < 0 || index.row() >= rowCount() || index.column() < 0 ||
        index.column() >= static_cast<int>(columns_.size()))
        return {};
    const auto c = static_cast<std::size_t>(index.column());
    const bool is_total = index.row() == static_cast<int>(rows_.size());
    if (role == Qt::DisplayRole) {
        const auto& row = is_total ? total_ : rows_[static_cast<std::size_t>(index.row())];
        return c < row.size() ? QString::fromStdString(row[c]) : QString();
    }
    if (is_total && role == Qt::FontRole) {
        QFont f;
        f.setBold(true);
        return f;
    }
    if (is_total && role == Qt::BackgroundRole) return QBrush(QColor(QStringLiteral("#e8eef7")));
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter |
                                   (columns_[c].right ? Qt::AlignRight : Qt::AlignLeft));
    return {};
}

QVariant TextTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 ||
        section >= static_cast<int>(columns_.size()))
        return {};
    const TableColumn& col = columns_[static_cast<std::size_t>(section)];
    if (role == Qt::DisplayRole)
        return QString::fromStdString(two_lines_ ? heading_in_two_lines(col.heading) : col.heading);
    if (role == Qt::ToolTipRole && two_lines_) return QString::fromStdString(col.heading);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter | (col.right ? Qt::AlignRight : Qt::AlignLeft));
    return {};
}

QTableView* text_table(QWidget* parent, TextTableModel* model, std::initializer_list<int> whole) {
    auto* v = new QTableView(parent);
    model->setParent(v);
    v->setModel(model);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setWordWrap(false);
    v->verticalHeader()->hide();
    v->verticalHeader()->setDefaultSectionSize(v->fontMetrics().height() + 6);
    v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    auto* h = v->horizontalHeader();
    h->setSectionsClickable(false);
    h->setHighlightSections(false);
    std::vector<ColumnRole> roles;
    for (std::size_t c = 0; c < model->columns().size(); ++c) {
        const bool keep = model->columns()[c].right ||
                          std::find(whole.begin(), whole.end(), static_cast<int>(c)) != whole.end();
        roles.push_back(keep ? ColumnRole::whole : ColumnRole::text);
    }
    new ColumnFit(v, std::move(roles));
    return v;
}

}  // namespace rr
