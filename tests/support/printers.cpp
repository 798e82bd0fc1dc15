#include "support/printers.h"

#include <ostream>

#include "base/dates.h"
#include "base/value.h"
#include "channels/bookings.h"
#include "channels/config.h"
#include "lodgify/properties.h"
#include "lodgify/sync.h"
#include "model/booking_records.h"
#include "model/notice.h"
#include "sources/writes.h"

namespace rr {

void PrintTo(const Notice& n, std::ostream* os) {
    static const char* const kinds[] = {"none", "information", "warning", "error"};
    *os << "Notice{" << kinds[static_cast<int>(n.kind)] << ", title \"" << n.title << "\", text \""
        << n.text << "\"}";
}

void PrintTo(const Date& d, std::ostream* os) { *os << iso_date(d); }

void PrintTo(const Value& v, std::ostream* os) {
    if (v.is_null())
        *os << "NULL";
    else if (v.is_text())
        *os << '"' << v.as_text() << '"';
    else
        *os << v.text() << (v.is_real() ? " (real)" : "");
}

void PrintTo(const DateWindow& w, std::ostream* os) {
    *os << "DateWindow{" << w.start << " .. " << w.end << "}";
}

void PrintTo(const SourceCounts& c, std::ostream* os) {
    *os << "SourceCounts{inserted " << c.inserted << ", updated " << c.updated << ", linked "
        << c.linked << ", merged " << c.merged << ", cancelled " << c.cancelled
        << ", locally_deleted " << c.locally_deleted << ", skipped " << c.skipped << "}";
}

void PrintTo(const SkipCounts& c, std::ostream* os) {
    *os << "SkipCounts{no_apartment " << c.n[0] << ", no_dates " << c.n[1] << ", already_imported "
        << c.n[2] << ", cancelled " << c.n[3] << "}";
}

void PrintTo(const FormProblem& p, std::ostream* os) {
    *os << "FormProblem{title \"" << p.title << "\", text \"" << p.text << "\"}";
}

void PrintTo(const SourceLogEntry& e, std::ostream* os) {
    *os << "SourceLogEntry{" << e.created_at << ", " << e.level << ", \"" << e.message << "\"}";
}

}  // namespace rr
