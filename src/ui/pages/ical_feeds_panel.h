// The "Calendari iCal" section of the "Altri Channel Manager" page: the
// calendar feeds of each apartment (add, remove) and "Aggiorna ora", which
// reads them all off the interface thread, one after the other.
#pragma once

#include <QGroupBox>
#include <QPointer>
#include <string>
#include <vector>

#include "files/ical_import.h"
#include "ui/frame/background_task.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTableWidget;

namespace rr {

class TabContext;

inline constexpr const char* ICAL_FEEDS_TITLE = "Calendari iCal";

class IcalFeedsPanel : public QGroupBox {
    Q_OBJECT

  public:
    IcalFeedsPanel(TabContext& ctx, QWidget* parent);

    QComboBox* apartment = nullptr;
    QLineEdit* name = nullptr;
    QLineEdit* address = nullptr;
    QPushButton* add_button = nullptr;
    QPushButton* remove_button = nullptr;
    QPushButton* read_button = nullptr;
    QTableWidget* table = nullptr;

    // The saved feeds as the table shows them, in its order.
    const std::vector<IcalFeed>& feeds() const { return feeds_; }
    BackgroundTask* task() const { return task_; }

    // The start-up run: every feed read quietly, progress in bar, the
    // outcome in the log only.
    void read_quietly(QStatusBar* bar);

  public slots:
    void fill();
    void add();
    void remove();
    // "Aggiorna ora": the feeds selected in the table, every one when none
    // is, then one box with each one's outcome. A feed added is read at once.
    void read_now();

  private:
    struct Run {
        std::vector<IcalFeed> feeds;
        std::size_t next = 0;
        bool quiet = false;
        bool wrote = false;
        std::vector<std::string> done, failed;
    };
    // The feeds of ids (every one when empty).
    void start(bool quiet, QStatusBar* bar, const std::vector<std::int64_t>& ids = {});
    void read_next(BackgroundTask* t, Run run);
    void finished(BackgroundTask* t, const Run& run);

    TabContext& ctx_;
    std::vector<IcalFeed> feeds_;
    QPointer<BackgroundTask> task_;
    bool wrote_ = false;  // the run under way has written
};

// "Lettura del calendario NAME (APARTMENT)…": the progress line of a read.
std::string ical_progress_text(const IcalFeed& f);

}  // namespace rr
