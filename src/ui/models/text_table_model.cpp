#include "ui/models/text_table_model.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QTableView>
#include <algorithm>

namespace rr {

TextTableModel::TextTableModel(std::vector<TableColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)) {}

void TextTableModel::set_rows(std::shared_ptr<const Snapshot> snap, TextRows rows) {
    beginResetModel();
    snap_ = std::move(snap);
    rows_ = std::move(rows);
    endResetModel();
}

int TextTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TextTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant TextTableModel::data(const QModelIndex& index, int role) const {
    if (index.row() < 0 || index.row() >= static_cast<int>(rows_.size()) || index.column() < 0 ||
        index.column() >= static_cast<int>(columns_.size()))
        return {};
    const auto c = static_cast<std::size_t>(index.column());
    if (role == Qt::DisplayRole) {
        const auto& row = rows_[static_cast<std::size_t>(index.row())];
        return c < row.size() ? QString::fromStdString(row[c]) : QString();
    }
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
    if (role == Qt::DisplayRole) return QString::fromUtf8(col.heading);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter | (col.right ? Qt::AlignRight : Qt::AlignLeft));
    return {};
}

QTableView* text_table(QWidget* parent, TextTableModel* model) {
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
    h->setStretchLastSection(false);
    h->setSectionsClickable(false);
    h->setHighlightSections(false);
    h->setSectionResizeMode(QHeaderView::Interactive);
    for (int i = 0; i < static_cast<int>(model->columns().size()); ++i)
        h->resizeSection(i, model->columns()[static_cast<std::size_t>(i)].width);
    return v;
}

void fit_columns(QTableView* view) {
    auto* m = qobject_cast<TextTableModel*>(view->model());
    if (!m) return;
    const QFontMetrics cell(view->font());
    const QFontMetrics head(view->horizontalHeader()->font());
    constexpr int pad = 16;
    for (std::size_t c = 0; c < m->columns().size(); ++c) {
        int need = head.horizontalAdvance(QString::fromUtf8(m->columns()[c].heading)) + pad;
        for (const auto& row : m->rows())
            if (c < row.size())
                need = std::max(need, cell.horizontalAdvance(QString::fromStdString(row[c])) + pad);
        const int i = static_cast<int>(c);
        // Never narrower than the starting width, nor than a width the user chose.
        const int now = view->horizontalHeader()->sectionSize(i);
        if (need > now) view->horizontalHeader()->resizeSection(i, need);
    }
}

}  // namespace rr
