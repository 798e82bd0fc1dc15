// Headings of narrow table columns on two lines, for tables with many
// columns of short values: the same words, broken at the space nearest the
// middle, so that the column is as wide as its longer half.
#pragma once

#include <string>

namespace rr {

// "Presenze paganti" -> "Presenze\npaganti"; a single word stays as it is.
std::string heading_in_two_lines(const std::string& heading);

}  // namespace rr
