// The program's look: colours and fonts, applied once as the application's
// style sheet so that every tab shares them.
#pragma once

#include <QString>

class QApplication;

namespace rr::style {

inline constexpr const char* BG = "#f4f7fb";
inline constexpr const char* NAVY = "#0b2447";
inline constexpr const char* SUBTLE = "#475569";
inline constexpr const char* HEADER_SUB = "#dbeafe";
inline constexpr const char* FONT = "Segoe UI";

// Object names that the style sheet gives a look to.
inline constexpr const char* HEADER = "rrHeader";
inline constexpr const char* HEADER_TITLE = "rrHeaderTitle";
inline constexpr const char* HEADER_SUBTITLE = "rrHeaderSubtitle";
inline constexpr const char* TAB_FRAME = "rrTab";
inline constexpr const char* HEADING = "rrHeading";
inline constexpr const char* SECONDARY = "rrSecondary";
inline constexpr const char* BOX = "rrBox";

QString sheet();
void apply(QApplication& app);

}  // namespace rr::style
