// "Prenotazioni sovrapposte": the pairs of bookings that share a night and
// the dates to correct, with what can be done about each. Not modal; it
// keeps copies of what it shows, never the snapshot itself.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/overlaps.h"

class QLabel;
class QPushButton;
class QTableView;

namespace rr {

class TabContext;
class TextTableModel;

inline constexpr const char* OVERLAPS_TITLE = "Prenotazioni sovrapposte";

class OverlapsWindow : public QDialog {
    Q_OBJECT

  public:
    OverlapsWindow(TabContext& ctx, QWidget* parent);

    struct PairEntry {
        std::int64_t ids[2] = {0, 0};
        std::string labels[2];            // as the delete choice names them
        bool manual[2] = {false, false};  // entered by hand, brought by no synchronisation
        std::array<std::string, OVERLAP_FIELDS> fields[2];  // shown side by side
        int proposed = 1;                                   // which one to propose for deletion
    };
    struct DateEntry {
        DateProblem::Record record = DateProblem::Record::booking;
        std::int64_t id = 0;
    };
    const std::vector<PairEntry>& pairs() const { return pairs_; }
    const std::vector<DateEntry>& dates() const { return dates_; }
    TextTableModel* pairs_model() const { return pairs_model_; }
    TextTableModel* dates_model() const { return dates_model_; }
    // Selects one row of either table (-1: none).
    void select_pair(int row);
    void select_date(int row);

    QLabel* pairs_heading = nullptr;
    QTableView* pairs_table = nullptr;
    // The selected pair's bookings side by side: a title and a value per field.
    QLabel* booking_titles[2] = {nullptr, nullptr};
    QLabel* booking_values[2][OVERLAP_FIELDS] = {};
    QPushButton* open_first_button = nullptr;
    QPushButton* open_second_button = nullptr;
    QPushButton* not_duplicate_button = nullptr;
    QPushButton* delete_button = nullptr;
    QLabel* dates_heading = nullptr;
    QTableView* dates_table = nullptr;
    QPushButton* open_date_button = nullptr;
    QPushButton* close_button = nullptr;

  public slots:
    // Draws from the data as stored now.
    void fill();
    void fill_from(const Snapshot& snap);
    void open_first();
    void open_second();
    void not_duplicate();
    void delete_one();
    void open_date();

  private:
    const PairEntry* selected_pair();
    void open_booking(int which);
    void show_details();

    TabContext& ctx_;
    TextTableModel* pairs_model_ = nullptr;
    TextTableModel* dates_model_ = nullptr;
    std::vector<PairEntry> pairs_;
    std::vector<DateEntry> dates_;
};

}  // namespace rr
