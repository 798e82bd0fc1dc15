// "Ripeti spesa nei mesi scelti": the year and the twelve month boxes from
// which the expense form repeats one entry.
#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "model/expense_records.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace rr {

class MonthDialog : public QDialog {
    Q_OBJECT

  public:
    enum class Outcome { confirmed, only_date, cancelled };
    struct Result {
        Outcome outcome = Outcome::cancelled;
        std::vector<std::string> months;  // month keys, when confirmed
    };

    MonthDialog(const MonthChoice& start, QWidget* parent);

    // Opens the dialog modal over parent's window and gives the user's choice.
    static Result choose(const MonthChoice& start, QWidget* parent);

    // Test hooks. While on, choose() shows nothing: it hands the dialog to
    // the next queued action (which types, ticks and presses buttons) and
    // then gives its result; with no action queued it cancels. Switching
    // it (on or off) drops every queued action.
    static void set_test_mode(bool on);
    static void queue_action(std::function<void(MonthDialog&)> action);

    MonthChoice choice() const;
    const Result& result() const { return result_; }
    // A button has closed it.
    bool finished() const { return finished_; }

    QLineEdit* year = nullptr;
    std::array<QCheckBox*, 12> months{};
    QPushButton* confirm_button = nullptr;
    QPushButton* only_date_button = nullptr;
    QPushButton* cancel_button = nullptr;

  private:
    void confirm();
    void close_with(Outcome outcome);

    Result result_;
    bool finished_ = false;
};

}  // namespace rr
