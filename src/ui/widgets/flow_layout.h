// A row of widgets, left to right, that continues on the next line when the
// window is too narrow for all of them: nothing overlaps and nothing is cut
// at the window's minimum size.
#pragma once

#include <QLayout>

class QBoxLayout;
#include <QList>

namespace rr {

class FlowLayout : public QLayout {
  public:
    explicit FlowLayout(QWidget* parent = nullptr, int hspacing = 6, int vspacing = 4);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

  private:
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> items_;
    int hspacing_;
    int vspacing_;
};

// A row of buttons (or fields) under the others of into: one line where
// there is room, more at a narrow window; add the buttons to the layout
// returned.
FlowLayout* wrapping_row(QWidget* parent, QBoxLayout* into, int hspacing = 6);

}  // namespace rr
