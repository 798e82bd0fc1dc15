// Reading a booking list page after page until the service itself says it is
// done, and which of its records are stays of the date window. Pure: the
// caller sends the requests, so the same loop serves every source.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/json.h"
#include "sources/source.h"

namespace rr {

// Records read in one run at most (200 pages of 100 before).
inline constexpr std::size_t PAGING_CAP = 20000;

// What an answer says about the pages after it; an empty member is a signal
// the answer does not give.
struct PageSignal {
    std::optional<bool> more;          // a next-page flag or link
    std::optional<std::size_t> total;  // the number of records of the whole list
    std::optional<std::size_t> pages;  // the number of pages of the whole list
};

// Reads the signals of one answer (a service's documented members).
using PageSignalReader = std::function<PageSignal(const Json& answer)>;

// The documented signal readers, by the members that carry them.
PageSignalReader next_flag_signal(std::string flag_path, std::string link_path = {});
PageSignalReader total_signal(std::string total_path);
PageSignalReader page_count_signal(std::string pages_path);

struct PagingPlan {
    std::size_t size = 100;   // records asked for on each page
    PageSignalReader signal;  // empty: the service gives none
    std::size_t cap = PAGING_CAP;
    // Skip-based paging: a record removed between two pages moves the next
    // one onto a page already read. When the count shrinks during the run
    // the list is read again from the first page, once.
    bool reread_on_shrink = false;
};

struct PagedRecords {
    Json records = Json::array();  // each identity once, the last read
    std::size_t pages = 0;         // pages read
    std::size_t read = 0;          // records read, repeats included
    bool capped = false;           // stopped at the cap with more to read
    bool reread = false;           // read again from the first page
};

// A page after the first could not be had: the run cannot say it read every
// record. records: those read before it, each whole.
class PagesIncomplete : public SourceError {
  public:
    PagesIncomplete(const std::string& text, Json read_records)
        : SourceError(text), records(std::move(read_records)) {}
    Json records;
};

// Page n (from 0) as the service answers it; throws on failure.
using PageFetch = std::function<Json(std::size_t page)>;
// The records of an answer, and the identity of a record (empty: none).
using PageItems = std::function<Json(const Json& answer)>;
using RecordIdentity = std::function<std::string(const Json& record)>;
// After each page: its number (from 1) and the records collected so far.
using PageProgress = std::function<void(std::size_t page, std::size_t records)>;

// Asks for page 0, 1, 2... and collects the records, a later record of an
// identity taking the place of the earlier one, until a page has no record;
// the signal says there is no more (flag false, total reached by the
// records read, last page read); without a signal in the answer, a page is
// shorter than plan.size; a page brings nothing new or repeats the previous
// page (a service that ignores the paging parameters); or the cap is reached.
// A failure of the first page is thrown as it is (the caller may try an
// older request); of a later one, as PagesIncomplete ("Annulla" stays
// SourceCancelled).
PagedRecords read_pages(const PagingPlan& plan, const PageFetch& fetch, const PageItems& items,
                        const RecordIdentity& identity, const PageProgress& progress = {});

// A stay from checkin to checkout (YYYY-MM-DD) touches the window from..to;
// a stay whose dates cannot be read is kept, for the reader to judge.
bool stay_in_window(std::string_view checkin, std::string_view checkout, std::string_view from,
                    std::string_view to);

// When a record holds no stay (an enquiry, an expired or declined request, a
// blocked period): the member at path has one of values, compared whole and
// without regard to case, or, with no values, any set value (true, a
// non-zero number, a non-empty text).
struct NoStayRule {
    std::string path;
    std::vector<std::string> values;
};
bool holds_no_stay(const Json& record, const std::vector<NoStayRule>& rules);

}  // namespace rr
