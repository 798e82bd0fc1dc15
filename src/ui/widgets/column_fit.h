// Column widths of a table view that fit the view: amounts, ids and dates
// as wide as their widest shown value, names and descriptions sharing the
// room that is left (elided in the middle, the whole text as tooltip), all
// spread again when the view narrows or widens. Only a few texts per column
// are measured, never every row of a long list. When even the narrowest
// texts do not fit, the table scrolls sideways and its first column stays
// in place. A column that the user has resized keeps the user's width.
#pragma once

#include <QObject>
#include <QString>
#include <string>
#include <vector>

class QHeaderView;
class QModelIndex;
class QTableView;

namespace rr {

enum class ColumnRole {
    whole,  // amounts, ids, dates: never narrower than their widest value
    text,   // names, descriptions: the room left, elided when short of it
};

struct ColumnNeed {
    int need = 0;   // the width that shows every value whole
    int floor = 0;  // a text column's narrowest (no more than need)
    ColumnRole role = ColumnRole::whole;
};

// The widths of the columns in room pixels: whole columns at their need;
// text columns at their need and the room left shared among them in
// proportion to it, or, short of room, the widest cut first down to a
// common width, none under its floor (the sum then passes room).
std::vector<int> spread_columns(const std::vector<ColumnNeed>& cols, int room);

class ColumnFit : public QObject {
    Q_OBJECT

  public:
    // roles[c]: how column c takes its width; columns past the list are whole.
    ColumnFit(QTableView* view, std::vector<ColumnRole> roles);

    // texts[c]: the texts that decide the need of column c (the widest of the
    // rows shown); a missing entry means its heading alone.
    void fit(const std::vector<std::vector<std::string>>& texts);
    // Measures every row of the model: for short tables.
    void fit_rows();

    // The width column c needs for text, with the cell's margins.
    int cell_width(const QString& text) const;
    int heading_width(int c) const;
    int need(int c) const;
    ColumnRole role(int c) const;

    // From now on the view asks its layout for the room its columns need
    // (every whole column, the texts at their floors): for a table beside
    // another that can give way.
    void claim_width() { claim_ = true; }

    // The whole text of a text cell that its column shows cut, else empty.
    QString cut_text(const QModelIndex& index) const;
    // The first column kept in place while the table scrolls sideways; shown
    // only while it does.
    QTableView* frozen() const { return frozen_; }

    bool eventFilter(QObject* watched, QEvent* event) override;

    static constexpr int TEXT_FLOOR = 56;  // a text column keeps some letters
    static constexpr int TEXT_CAP = 560;   // a long text does not claim more

  private:
    void spread();
    void place_frozen();
    int room() const;

    QTableView* view_;
    QTableView* frozen_ = nullptr;
    std::vector<ColumnRole> roles_;
    std::vector<int> needs_;
    std::vector<bool> by_user_;
    bool setting_ = false;
    bool claim_ = false;
    int spread_for_ = -1;
};

// Shows the arrow of the sorted column in its own room at the heading's
// right end: the heading's text, right-aligned or not, ends before it.
void show_sort_arrows(QHeaderView* header);

// Fits the columns of a view that has a ColumnFit to every row shown now
// (short tables).
void fit_columns(QTableView* view);

}  // namespace rr
