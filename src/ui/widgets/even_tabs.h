// A notebook whose tabs all stay in sight without scroll arrows: when the
// titles do not fit, the longest give way first, down to one common width
// (cut at the end, the whole title as tooltip), and the short ones stay
// whole. Qt's own shrinking cuts every title by a share of its length, so
// that "Spese" became "S…" beside titles cut to three words.
#pragma once

#include <QTabBar>
#include <QTabWidget>
#include <vector>

namespace rr {

// The widths of tabs whose whole titles need the given widths, in room
// pixels: each its need, or a common cap for those above it, the largest
// cap at which all fit (never under least).
std::vector<int> even_tab_widths(const std::vector<int>& needs, int room, int least);

class EvenTabBar : public QTabBar {
    Q_OBJECT

  public:
    explicit EvenTabBar(QWidget* parent = nullptr);

    // The room the tabs share: the notebook's width.
    void set_room(int room);
    // The width that shows tab index's title whole.
    int natural_width(int index) const;

  protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;
    void tabInserted(int index) override;
    void tabRemoved(int index) override;

  private:
    int room_ = 0;
    // Qt's own hints call ours back: while they are asked, ours are theirs.
    mutable bool asking_base_ = false;
};

class EvenTabWidget : public QTabWidget {
    Q_OBJECT

  public:
    explicit EvenTabWidget(QWidget* parent = nullptr);
    EvenTabBar* even_bar() const { return bar_; }

  protected:
    void resizeEvent(QResizeEvent* e) override;

  private:
    EvenTabBar* bar_;
};

}  // namespace rr
