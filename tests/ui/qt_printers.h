// The printers of every test file, and Qt's texts as text (UTF-8) rather
// than as a dump of their bytes. Included in every window test file; only
// declarations, as in support/printers.h.
#pragma once

#include <iosfwd>

#include "support/printers.h"

class QString;
template <typename T>
class QList;

void PrintTo(const QString& s, std::ostream* os);
void PrintTo(const QList<QString>& l, std::ostream* os);
