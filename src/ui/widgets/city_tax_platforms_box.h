// The settings' box "Imposta di soggiorno riscossa da": per platform,
// whether the portal collects the city tax for the comune (the default of
// every booking created for that platform), and a platform added by name.
#pragma once

#include <QFrame>
#include <functional>
#include <vector>

class QCheckBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;

namespace rr {

class Store;

class CityTaxPlatformsBox : public QFrame {
    Q_OBJECT

  public:
    // run: the tab's guard around a store operation (errors shown).
    CityTaxPlatformsBox(Store& store, std::function<bool(const std::function<void()>&)> run,
                        QWidget* parent);
    // Shows the stored rows again.
    void load();

    std::vector<QCheckBox*> checks;  // one per platform, by name
    QLineEdit* new_platform = nullptr;
    QPushButton* add_button = nullptr;

  private:
    void add_platform();
    Store& store_;
    std::function<bool(const std::function<void()>&)> run_;
    QHBoxLayout* row_ = nullptr;
};

}  // namespace rr
