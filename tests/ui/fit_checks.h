// Checks of the tables shown: each amount, id and date column inside the
// view and wide enough for its widest value, and no name cut while the
// table has room to spare.
#pragma once

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <string>
#include <vector>

#include "ui/widgets/column_fit.h"

namespace rr::test {

// The table's problems, one line each; empty when it fits.
inline std::vector<std::string> misfits(QTableView* v, const std::string& where) {
    std::vector<std::string> out;
    auto* fit = v->findChild<ColumnFit*>(QString(), Qt::FindDirectChildrenOnly);
    QAbstractItemModel* m = v->model();
    if (!fit || !m) return out;
    QHeaderView* h = v->horizontalHeader();
    const QFontMetrics fm = v->fontMetrics();
    const int margins = 2 * (v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1);
    const int room = v->viewport()->width();
    int total = 0;
    bool cut = false;
    for (int c = 0; c < m->columnCount(); ++c) {
        if (v->isColumnHidden(c)) continue;
        total += h->sectionSize(c);
        const std::string col = where + " column " + std::to_string(c) + " \"" +
                                m->headerData(c, Qt::Horizontal).toString().toStdString() + "\"";
        for (int r = 0; r < m->rowCount(); ++r) {
            const QModelIndex i = m->index(r, c);
            QFontMetrics cell = fm;
            if (const QVariant f = i.data(Qt::FontRole); f.isValid())
                cell = QFontMetrics(f.value<QFont>());
            const QString text = i.data().toString();
            const int need = cell.horizontalAdvance(text) + margins;
            if (need <= h->sectionSize(c)) continue;
            if (fit->role(c) == ColumnRole::whole) {
                out.push_back(col + " cuts \"" + text.toStdString() + "\"");
                break;
            }
            cut = true;
        }
        if (fit->role(c) == ColumnRole::whole && h->sectionPosition(c) + h->sectionSize(c) > room &&
            c != 0)
            out.push_back(col + " lies outside the view (" +
                          std::to_string(h->sectionPosition(c) + h->sectionSize(c)) + " > " +
                          std::to_string(room) + ")");
    }
    if (cut && total < room - 1)
        out.push_back(where + ": a name is cut with " + std::to_string(room - total) +
                      " pixels to spare");
    return out;
}

inline void check_shown_tables(QWidget* window, const std::string& where) {
    for (QTableView* v : window->findChildren<QTableView*>()) {
        if (!v->isVisible() || v->objectName() == QStringLiteral("frozenColumn")) continue;
        for (const std::string& problem : misfits(v, where + " " + v->objectName().toStdString()))
            ADD_FAILURE() << problem;
    }
}

}  // namespace rr::test
