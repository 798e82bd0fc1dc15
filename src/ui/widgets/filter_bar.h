// The apartment selector bar that several tabs put at their top: a label and
// a read-only drop-down whose choices refresh fills in.
#pragma once

#include <QString>
#include <functional>

class QComboBox;
class QHBoxLayout;
class QWidget;

namespace rr {

struct FilterBar {
    QWidget* bar = nullptr;
    QComboBox* combo = nullptr;
    QHBoxLayout* layout = nullptr;

    // Adds a widget to the right of the last one (the bar keeps its items
    // to the left).
    void add(QWidget* w) const;
    void add_spacing(int px) const;
};

// Builds the bar in parent (the caller places bar in its layout). The
// drop-down shows value until refresh gives it its choices; command, when
// given, runs whenever the user chooses an entry.
FilterBar filter_bar(QWidget* parent, const QString& value,
                     const std::function<void()>& command = {});

}  // namespace rr
