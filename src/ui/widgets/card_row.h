// A row of cards, each a title and an amount: the amounts of one row share
// one size, the largest at which the widest fits its card (from the row's
// largest size down to 9 points), and stand on one line whatever the number
// of lines of the titles.
#pragma once

#include <QString>
#include <QWidget>
#include <vector>

class QFrame;
class QLabel;

namespace rr {

class CardRow : public QWidget {
    Q_OBJECT

  public:
    enum class Shape {
        stacked,  // the title above the amount
        inline_,  // the title and, right-aligned, the amount on one line
    };
    explicit CardRow(QWidget* parent = nullptr, Shape shape = Shape::stacked, int most_points = 18);

    // Adds a card to the right of the others.
    void add_card(const QString& title, const QString& value);
    void set_value(int card, const QString& value);
    void set_title(int card, const QString& title);
    // What the whole card says on hovering.
    void set_tooltip(int card, const QString& tip);
    int count() const { return static_cast<int>(values_.size()); }
    // Takes every card away.
    void clear();
    // The point size the amounts share now.
    int value_points() const { return points_; }

    static constexpr int LEAST_POINTS = 9;
    int most_points() const { return most_; }

    bool eventFilter(QObject* watched, QEvent* event) override;

  protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

  private:
    void fit();

    Shape shape_;
    int most_;
    int points_;
    std::vector<QFrame*> boxes_;
    std::vector<QLabel*> titles_;
    std::vector<QLabel*> values_;
};

}  // namespace rr
