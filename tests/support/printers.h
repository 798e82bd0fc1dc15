// How a failed comparison shows the program's values: the fields by name
// instead of a dump of the bytes. Included in every test file (see
// CMakeLists.txt), so that any EXPECT_EQ on these types prints them; only
// declarations here, so that the test file sees no header it did not ask for.
#pragma once

#include <iosfwd>

namespace rr {

struct Notice;
struct Date;
class Value;
struct DateWindow;
struct SourceCounts;
struct SkipCounts;
struct FormProblem;
struct SourceLogEntry;

void PrintTo(const Notice& n, std::ostream* os);
void PrintTo(const Date& d, std::ostream* os);
void PrintTo(const Value& v, std::ostream* os);
void PrintTo(const DateWindow& w, std::ostream* os);
void PrintTo(const SourceCounts& c, std::ostream* os);
void PrintTo(const SkipCounts& c, std::ostream* os);
void PrintTo(const FormProblem& p, std::ostream* os);
void PrintTo(const SourceLogEntry& e, std::ostream* os);

}  // namespace rr
