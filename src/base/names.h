// The program's own names and the fixed selector entries.
#pragma once

namespace rr {

inline constexpr const char* APP = "Varnolt Rorora Rovorez";
// From the project version in CMake.
inline constexpr const char* VER = RR_VERSION;
inline constexpr const char* ALL = "Tutti gli appartamenti";
inline constexpr const char* GENERAL = "Spesa generale";
inline constexpr const char* ALL_MONTHS = "Tutti";

}  // namespace rr
