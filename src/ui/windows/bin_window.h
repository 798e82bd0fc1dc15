// "Cestino": what the user deleted in the last 30 days, newest first, and
// its restore. Not modal; every opening is a further window.
#pragma once

#include <QDialog>
#include <vector>

#include "model/bin_records.h"

class QLabel;
class QPushButton;
class QTableView;

namespace rr {

class TabContext;
class TextTableModel;

class BinWindow : public QDialog {
    Q_OBJECT

  public:
    BinWindow(TabContext& ctx, QWidget* parent);

    const std::vector<BinEntry>& entries() const { return entries_; }
    TextTableModel* model() const { return model_; }
    // Selects these rows of the list (for tests).
    void select_rows(const std::vector<int>& rows);

    QLabel* explanation = nullptr;
    QTableView* table = nullptr;
    QLabel* count_line = nullptr;
    QPushButton* restore_button = nullptr;
    QPushButton* close_button = nullptr;

  public slots:
    void fill();
    void restore_selected();

  private:
    TabContext& ctx_;
    TextTableModel* model_ = nullptr;
    std::vector<BinEntry> entries_;
};

}  // namespace rr
