// "Prenotazioni eliminate localmente": the bookings deleted in the program
// that the Lodgify synchronisation leaves out, and their restore. Not
// modal; every opening is a further window.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "lodgify/ignored.h"

class QLabel;
class QPushButton;
class QTableView;

namespace rr {

class TabContext;
class TextTableModel;

class IgnoredBookingsWindow : public QDialog {
    Q_OBJECT

  public:
    // logged: called after every entry this window writes to the Lodgify
    // log, so that the log view shows it.
    IgnoredBookingsWindow(TabContext& ctx, QWidget* parent, std::function<void()> logged = {});

    // The rows shown, in order.
    const std::vector<IgnoredRow>& entries() const { return entries_; }
    TextTableModel* model() const { return model_; }
    // Selects the rows of these ids (for tests and for the window's users).
    void select_ids(const std::vector<std::string>& ids);

    QLabel* explanation = nullptr;
    QTableView* table = nullptr;
    QLabel* count_line = nullptr;
    QPushButton* restore_selected_button = nullptr;
    QPushButton* restore_all_button = nullptr;
    QPushButton* close_button = nullptr;

  public slots:
    void fill();
    void restore_selected();
    void restore_all();

  private:
    std::vector<std::string> selected_ids() const;

    TabContext& ctx_;
    std::function<void()> logged_;
    TextTableModel* model_ = nullptr;
    std::vector<IgnoredRow> entries_;
};

}  // namespace rr
