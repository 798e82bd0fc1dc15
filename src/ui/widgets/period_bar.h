// The period bar of the property-manager and report tabs: apartment, month
// ("Tutti" or 1 to 12), year and "Aggiorna".
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "model/totals.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace rr {

class PeriodBar : public QWidget {
    Q_OBJECT

  public:
    // prefix names the selectors for the tab ("pm": pmcombo, pmmonth, pmyear).
    // refresh: the tab's redraw, called on a choice in either drop-down and
    // on "Aggiorna"; typing a year alone does not call it.
    PeriodBar(QWidget* parent, const QString& prefix, std::function<void()> refresh);

    // Apartment, month and year as they stand.
    PeriodFilter filter() const;

    QComboBox* prop = nullptr;
    QComboBox* month = nullptr;
    QLineEdit* year = nullptr;
    QPushButton* refresh_button = nullptr;
};

PeriodBar* period_bar(QWidget* parent, const QString& prefix, std::function<void()> refresh);

}  // namespace rr
