// A row of cards, each a title above an amount: the amounts of one row share
// one size, the largest at which the widest fits its card (18 points down to
// 9), and stand on one line whatever the number of lines of the titles.
#pragma once

#include <QString>
#include <QWidget>
#include <vector>

class QFrame;
class QGridLayout;
class QLabel;

namespace rr {

class CardRow : public QWidget {
    Q_OBJECT

  public:
    explicit CardRow(QWidget* parent = nullptr);

    // Adds a card to the right of the others.
    void add_card(const QString& title, const QString& value);
    void set_value(int card, const QString& value);
    int count() const { return static_cast<int>(values_.size()); }
    // Takes every card away.
    void clear();
    // The point size the amounts share now.
    int value_points() const { return points_; }

    static constexpr int MOST_POINTS = 18;
    static constexpr int LEAST_POINTS = 9;

  protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

  private:
    void fit();

    QGridLayout* grid_;
    std::vector<QFrame*> boxes_;
    std::vector<QLabel*> titles_;
    std::vector<QLabel*> values_;
    int points_ = MOST_POINTS;
};

}  // namespace rr
