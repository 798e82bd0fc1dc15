// Drop-downs of names: as wide as the longest name up to 60 characters
// (never narrower than they were built), their list as wide too; a longer
// name is shown cut in the middle, whole in the tooltip.
#pragma once

class QComboBox;

namespace rr {

inline constexpr int DROPDOWN_MOST_CHARS = 60;

// After the choices change. A drop-down built to give way to a narrow
// window (a minimum below its maximum) keeps its own sizing; its list still
// widens.
void fit_dropdown(QComboBox* cb, int most_chars = DROPDOWN_MOST_CHARS);
// Fitted at least once.
bool dropdown_fitted(const QComboBox* cb);

}  // namespace rr
