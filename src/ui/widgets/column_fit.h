// Column widths of a table view: each column starts at its given width and
// is widened when its widest value (or its heading) does not fit. Only a
// few texts per column are measured, never every row. A column that the
// user has resized keeps the user's width.
#pragma once

#include <QObject>
#include <string>
#include <vector>

class QTableView;

namespace rr {

class ColumnFit : public QObject {
    Q_OBJECT

  public:
    ColumnFit(QTableView* view, std::vector<int> starting);

    // texts[c]: the texts that decide the width of column c (its widest
    // values); a missing entry means the column's values need no room.
    void fit(const std::vector<std::vector<std::string>>& texts);

    // The width column c needs for text, with the cell's margins.
    int cell_width(const QString& text) const;
    int heading_width(int c) const;

  private:
    QTableView* view_;
    std::vector<int> starting_;
    std::vector<bool> by_user_;
    bool setting_ = false;
};

}  // namespace rr
