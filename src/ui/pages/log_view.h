// The log tables of the sources' tabs: one line per entry, the time as the
// window shows stored times, the level whole ("ATTENZIONE" included), the
// message on one line cut where room is short with its whole text as
// tooltip, and a double click that shows the whole message in a box with
// "Copia".
#pragma once

#include <QString>

class QAbstractItemModel;
class QTableView;
class QWidget;

namespace rr {

// model: time, level and message columns, the message's whole text in its
// tooltip. title: the box's title.
QTableView* log_table_view(QWidget* parent, QAbstractItemModel* model, const QString& title);
// After new rows: the message column's need from the rows shown.
void fit_log(QTableView* view);
// What a double click on row shows: the message whole.
void show_log_message(QTableView* view, int row);

}  // namespace rr
