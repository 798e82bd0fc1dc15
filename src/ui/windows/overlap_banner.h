// The warning line "⚠ N coppie sovrapposte, M date da correggere" with
// its "Mostra" button: shown above the booking list and under the
// dashboard's cards while there is something to look at.
#pragma once

#include <QFrame>
#include <QPointer>

#include "model/snapshot.h"

class QLabel;
class QPushButton;

namespace rr {

class OverlapsWindow;
class TabContext;

class OverlapBanner : public QFrame {
    Q_OBJECT

  public:
    OverlapBanner(TabContext& ctx, QWidget* parent);

    // Shows the counts of snap, or hides the line when both are 0; an open
    // window draws again too.
    void show_for(const Snapshot& snap);
    // The window opened by "Mostra", while it is open.
    OverlapsWindow* window_shown() const;

    QLabel* text = nullptr;
    QPushButton* show_button = nullptr;

  public slots:
    // "Mostra": opens the window, or brings the open one forward.
    void open_window();

  private:
    TabContext& ctx_;
    QPointer<OverlapsWindow> window_;
};

}  // namespace rr
