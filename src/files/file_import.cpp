#include "files/file_import.h"

#include <sodium.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <system_error>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "base/dates.h"
#include "base/numbers.h"
#include "base/stay_dates.h"
#include "base/text.h"
#include "model/settings.h"
#include "sources/writes.h"
#include "store/booking_writer.h"
#include "store/store.h"

namespace rr {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view BOM = "\xEF\xBB\xBF";
constexpr char CANDIDATES[] = {';', ',', '\t'};

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// A quote that never closes: the file cannot be read as it is.
class QuoteError : public ImportError {
  public:
    using ImportError::ImportError;
};

// Records of CSV text in a dialect, fed piece by piece and handed on as each
// ends. CR LF and a lone CR both end a line, as text files are read; a line
// with nothing on it gives no record; a field keeps its first
// FILE_FIELD_CHARS characters.
class CsvParser {
  public:
    using Emit = std::function<void(std::vector<std::string>&)>;
    CsvParser(const CsvDialect& d, Emit emit) : d_(d), emit_(std::move(emit)) {}

    void feed(std::string_view text) {
        for (char c : text) {
            if (c == '\r') {
                cr_ = true;
                step('\n');
                continue;
            }
            bool after_cr = cr_;
            cr_ = false;
            if (c == '\n' && after_cr) continue;
            step(c);
        }
    }

    // The end of the text. strict: a quote still open is an error.
    void finish(bool strict) {
        if (strict && (st_ == St::quoted))
            throw QuoteError("Virgolette non chiuse dalla riga " + std::to_string(quote_line_) +
                             ".");
        if (st_ != St::record) {
            save();
            end_record();
        }
    }

    std::int64_t truncated() const { return truncated_; }

  private:
    enum class St { record, field, in_field, quoted, quote_in_quoted };

    void add(char c) {
        if (!continuation(c)) {
            dropping_ = chars_ >= FILE_FIELD_CHARS;
            if (dropping_)
                cut_ = true;
            else
                ++chars_;
        }
        if (!dropping_) field_.push_back(c);
    }
    // Beyond FILE_FIELD_CHARS fields a record keeps no more, each dropped
    // one counted as cut: a line of delimiters alone stays small.
    void save() {
        if (rec_.size() < FILE_FIELD_CHARS)
            rec_.push_back(std::move(field_));
        else
            cut_ = true;
        field_.clear();
        if (cut_) ++truncated_;
        chars_ = 0;
        cut_ = dropping_ = false;
    }
    void end_record() {
        emit_(rec_);
        rec_.clear();
        st_ = St::record;
    }

    void step(char c) {
        if (c == '\n') ++line_;
        switch (st_) {
            case St::record:
                if (c == '\n') break;  // blank line
                st_ = St::field;
                [[fallthrough]];
            case St::field:
                if (c == d_.quote) {
                    st_ = St::quoted;
                    quote_line_ = line_;
                } else if (c == d_.delimiter) {
                    save();
                } else if (c == '\n') {
                    save();
                    end_record();
                } else if (c == ' ' && d_.skip_initial_space) {
                } else {
                    add(c);
                    st_ = St::in_field;
                }
                break;
            case St::in_field:
                if (c == d_.delimiter) {
                    save();
                    st_ = St::field;
                } else if (c == '\n') {
                    save();
                    end_record();
                } else {
                    add(c);
                }
                break;
            case St::quoted:
                if (c == d_.quote)
                    st_ = St::quote_in_quoted;
                else
                    add(c);
                break;
            case St::quote_in_quoted:
                if (c == d_.quote) {
                    add(c);
                    st_ = St::quoted;
                } else if (c == d_.delimiter) {
                    save();
                    st_ = St::field;
                } else if (c == '\n') {
                    save();
                    end_record();
                } else {
                    add(c);
                    st_ = St::in_field;
                }
                break;
        }
    }

    CsvDialect d_;
    Emit emit_;
    St st_ = St::record;
    std::vector<std::string> rec_;
    std::string field_;
    std::size_t chars_ = 0;
    bool cut_ = false, dropping_ = false, cr_ = false;
    std::int64_t truncated_ = 0, line_ = 1, quote_line_ = 0;
};

// Records of a whole text, a quote left open ending the last one.
std::vector<std::vector<std::string>> parse_csv(std::string_view text, const CsvDialect& d) {
    std::vector<std::vector<std::string>> out;
    CsvParser p(d, [&](std::vector<std::string>& rec) { out.push_back(std::move(rec)); });
    p.feed(text);
    p.finish(false);
    return out;
}

bool at_boundary(std::string_view s, std::size_t i) {
    if (i >= s.size()) return true;
    char c = s[i];
    return c == '\n' || c == ';' || c == ',' || c == '\t';
}

// How often q opens or closes a field: right after a line start or a
// candidate delimiter, or right before one.
std::size_t quote_score(std::string_view s, char q) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != q) continue;
        if (i == 0 || at_boundary(s, i - 1) || at_boundary(s, i + 1)) ++n;
    }
    return n;
}

constexpr std::size_t PIECE = 1u << 20;
constexpr const char* CSV_NUL = "Il file contiene caratteri nulli: non è un file CSV.";

std::string invalid_utf8_text(std::size_t at) {
    return "Il file non è un testo UTF-8 valido (byte non valido alla posizione " +
           std::to_string(at) + ").";
}

// Where the last character of s that may continue in the next piece begins.
std::size_t complete_prefix(std::string_view s) {
    for (std::size_t back = 1; back <= 3 && back <= s.size(); ++back) {
        auto c = static_cast<unsigned char>(s[s.size() - back]);
        if ((c & 0xC0) == 0x80) continue;
        std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return len > back ? s.size() - back : s.size();
    }
    return s.size();
}

// Where the whole file stops being UTF-8 after its byte-order mark (npos:
// nowhere; not looked at unless utf8); a NUL byte is an error.
std::size_t utf8_fault(const fs::path& file, const char* nul_text, bool utf8 = true) {
    FileReader in(file);
    std::string carry;
    std::size_t offset = 0;
    bool first = true;
    for (std::string_view piece = in.next(); !piece.empty(); piece = in.next()) {
        if (std::memchr(piece.data(), '\0', piece.size())) throw ImportError(nul_text);
        if (!utf8) continue;
        std::string text = carry + std::string(piece);
        std::string_view view(text);
        if (first && view.starts_with(BOM)) view.remove_prefix(BOM.size());
        first = false;
        std::size_t done = complete_prefix(view);
        if (std::size_t bad = utf8_invalid_at(view.substr(0, done)); bad != std::string_view::npos)
            return offset + bad;
        offset += done;
        carry.assign(view.substr(done));
    }
    if (!carry.empty()) return offset + utf8_invalid_at(carry);
    return std::string_view::npos;
}

bool utf16(TextEncoding e) { return e == TextEncoding::utf16le || e == TextEncoding::utf16be; }

void put_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// UTF-16 bytes fed piece by piece as UTF-8, its byte-order mark left out;
// a pair split between pieces waits for the next one, a lone surrogate is
// U+FFFD.
class Utf16Decoder {
  public:
    explicit Utf16Decoder(bool big_endian) : big_(big_endian) {}
    std::string feed(std::string_view bytes, bool last) {
        std::string out;
        out.reserve(bytes.size());
        for (char c : bytes) {
            if (!odd_) {
                byte_ = static_cast<unsigned char>(c);
                odd_ = true;
                continue;
            }
            odd_ = false;
            auto b = static_cast<unsigned char>(c);
            unit(static_cast<char16_t>(big_ ? (byte_ << 8) | b : (b << 8) | byte_), out);
        }
        if (last) {
            if (high_) put_utf8(out, 0xFFFD);
            if (odd_) put_utf8(out, 0xFFFD);
            high_ = 0;
            odd_ = false;
        }
        return out;
    }

  private:
    void unit(char16_t u, std::string& out) {
        if (first_) {
            first_ = false;
            if (u == 0xFEFF) return;
        }
        if (high_) {
            if (u >= 0xDC00 && u <= 0xDFFF) {
                put_utf8(out, 0x10000 + ((char32_t(high_) - 0xD800) << 10) + (u - 0xDC00));
                high_ = 0;
                return;
            }
            put_utf8(out, 0xFFFD);
            high_ = 0;
        }
        if (u >= 0xD800 && u <= 0xDBFF) {
            high_ = u;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            put_utf8(out, 0xFFFD);
        } else {
            put_utf8(out, u);
        }
    }

    bool big_;
    bool first_ = true, odd_ = false;
    unsigned char byte_ = 0;
    char16_t high_ = 0;
};

// The encoding a byte-order mark at the start of bytes tells, if it tells
// one of UTF-16's.
std::optional<TextEncoding> utf16_of_bom(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE")) return TextEncoding::utf16le;
    if (bytes.starts_with("\xFE\xFF")) return TextEncoding::utf16be;
    return std::nullopt;
}

// A file's text as UTF-8, piece by piece: as it is, from Windows-1252
// with its byte-order mark (of a file that is UTF-8 only in part) left out,
// or from UTF-16.
class FileText {
  public:
    FileText(const fs::path& file, TextEncoding encoding)
        : in_(file), encoding_(encoding), utf16_(encoding == TextEncoding::utf16be) {}
    // The next piece; empty at the end.
    std::string_view next() {
        for (;;) {
            std::string_view piece = in_.next();
            if (encoding_ == TextEncoding::utf8) return piece;
            if (utf16(encoding_)) {
                if (done_) return {};
                text_ = utf16_.feed(piece, piece.empty());
                done_ = piece.empty();
                if (text_.empty()) continue;
                return text_;
            }
            if (piece.empty()) return piece;
            if (first_ && piece.starts_with(BOM)) piece.remove_prefix(BOM.size());
            first_ = false;
            if (piece.empty()) continue;
            text_ = windows1252_to_utf8(piece);
            return text_;
        }
    }

  private:
    FileReader in_;
    TextEncoding encoding_;
    Utf16Decoder utf16_;
    bool first_ = true, done_ = false;
    std::string text_;
};

// The first bytes of a file, for its byte-order mark.
std::string file_start(const fs::path& file) {
    FileReader in(file);
    return std::string(in.next().substr(0, 4));
}

// Feeds the CSV text of a file to rows, the header first (trimmed); the
// rows of a quote that never closes are an error after the rows before them.
// next() gives the text's pieces, empty at the end. The dialect is sniffed
// unless given.
template <typename Next, typename OnRow>
std::int64_t stream_csv(Next next, std::vector<std::string>& header, CsvDialect& d, OnRow on_row,
                        const CsvDialect* given = nullptr) {
    std::string_view piece = next();
    if (piece.starts_with(BOM)) piece.remove_prefix(BOM.size());
    // The sample with universal line ends, from the start of the first piece.
    std::string head;
    std::string_view start = piece.substr(0, 16 * CSV_SAMPLE_CHARS);
    for (std::size_t i = 0; i < start.size(); ++i) {
        if (start[i] == '\r') {
            head.push_back('\n');
            if (i + 1 < start.size() && start[i + 1] == '\n') ++i;
        } else {
            head.push_back(start[i]);
        }
    }
    // Field by field: GCC 12 takes the whole-struct copy through the
    // reference for an overflow of its first byte.
    const CsvDialect found =
        given
            ? *given
            : csv_sniff(std::string_view(head).substr(0, utf8_prefix_size(head, CSV_SAMPLE_CHARS)));
    d.delimiter = found.delimiter;
    d.quote = found.quote;
    d.skip_initial_space = found.skip_initial_space;
    bool first = true;
    CsvParser p(d, [&](std::vector<std::string>& rec) {
        if (first) {
            for (const std::string& name : rec) header.push_back(trim(name));
            first = false;
            return;
        }
        on_row(rec);
    });
    for (; !piece.empty(); piece = next()) p.feed(piece);
    p.finish(true);
    return p.truncated();
}

struct FileBooking {
    std::int64_t property_id = 0;
    std::string platform, guest, checkin, checkout;
    double gross = 0;
    std::string external_id;
    Composition party{0, 0, 0, 0, 1};
};

// The identifiers of the source's bookings.
std::unordered_set<std::string> file_ids(Store& s, const char* source) {
    std::unordered_set<std::string> out;
    s.each("SELECT external_id FROM bookings WHERE external_source = ?", {source},
           [&](const Cursor& c) { out.insert(c.value(0).text()); });
    return out;
}

// One file's bookings into the store, in batches (sources/writes.h).
class FileWrites {
  public:
    FileWrites(Store& s, const char* source) : w_(s), batches_(s), source_(source) {
        if (auto r = s.one("SELECT max(id) FROM bookings")) last_before_ = whole(r->at(0));
        s.each(
            "SELECT id, property_id, stay_code, checkin, checkout FROM bookings "
            "WHERE external_source = 'iCal' AND stay_code IS NOT NULL AND stay_code <> ''",
            {}, [&](const Cursor& c) {
                events_[{c.integer(1), std::string(c.text(2))}] = {
                    c.integer(0), std::string(c.text(3)), std::string(c.text(4))};
            });
    }

    // Through the unique index, inside the batch: the batch sees every
    // booking committed before it, this run's and other programs' alike,
    // and a file of any length costs no memory for its identifiers. A
    // booking newer than the run's start that another program wrote
    // meanwhile is the run's as if it had written it.
    bool exists(const std::string& id) {
        batches_.open();
        auto r = w_.store().one(
            "SELECT id, property_id FROM bookings WHERE external_source = ? AND external_id = ?",
            {source_, id});
        if (!r) return false;
        if (whole(r->at(0)) > last_before_ && !r->at(1).is_null())
            w_.written_by_another(source_, id, whole(r->at(1)));
        return true;
    }

    // False for a booking another program wrote meanwhile.
    bool insert(const FileBooking& b) {
        const Settings& st = w_.settings(b.property_id);
        batches_.open();
        // A calendar's event of this stay, read before the file: the row,
        // with its money, takes the event's place, and the calendar no
        // longer adds or removes it.
        if (auto ev = events_.find({b.property_id, b.external_id}); ev != events_.end()) {
            const StayBefore was = stay_before(Value(static_cast<long long>(b.property_id)),
                                               ev->second.checkin, ev->second.checkout, "");
            const std::int64_t took = update_booking_rows(
                w_.store(), booking_with_id(ev->second.id, {{&BookingRow::manual_override, 0}}),
                {{&BookingRow::platform, b.platform},
                 {&BookingRow::guest, b.guest},
                 {&BookingRow::checkin, b.checkin},
                 {&BookingRow::checkout, b.checkout},
                 {&BookingRow::gross, b.gross},
                 {&BookingRow::platform_pct, platform_pct(b.platform, st)},
                 {&BookingRow::notes, std::string("Importata da ") + source_},
                 {&BookingRow::guests, b.party.guests},
                 {&BookingRow::adults_taxable, b.party.adults_taxable},
                 {&BookingRow::minors_taxable, b.party.minors_taxable},
                 {&BookingRow::minors_exempt, b.party.minors_exempt},
                 {&BookingRow::other_exempt, b.party.other_exempt},
                 {&BookingRow::external_id, b.external_id},
                 {&BookingRow::external_source, source_},
                 {&BookingRow::last_synced_at, w_.stamp()},
                 {&BookingRow::ical_feed, Value()}});
            if (took > 0) {
                w_.changed(ev->second.id, b.property_id, was);
                events_.erase(ev);
                return true;
            }
            events_.erase(ev);
        }
        BookingRow row = w_.new_booking(b.property_id, b.platform, source_);
        w_.priced(row);
        row.guest = b.guest;
        row.checkin = b.checkin;
        row.checkout = b.checkout;
        row.gross = b.gross;
        row.notes = std::string("Importata da ") + source_;
        row.guests = b.party.guests;
        row.adults_taxable = b.party.adults_taxable;
        row.minors_taxable = b.party.minors_taxable;
        row.minors_exempt = b.party.minors_exempt;
        row.other_exempt = b.party.other_exempt;
        row.external_id = b.external_id;
        if (!w_.insert(std::move(row))) return false;
        batches_.written();
        return true;
    }

    // The run stops on a failure: the open batch is committed (or dropped
    // whole when it cannot be); the bookings stored.
    std::int64_t stop() {
        batches_.close();
        return batches_.committed();
    }

    void truncated(std::int64_t n) { w_.truncated(n); }
    void skipped(SkipReason r) { w_.skipped(r); }
    const Settings& settings(std::int64_t pid) { return w_.settings(pid); }
    void without_amount() { w_.without_amount(); }

    // A booking imported under an older identifier takes the new one.
    void take_over(const std::string& old_id, const std::string& id) {
        update_booking_rows(w_.store(),
                            bookings_where({{&BookingRow::external_source, source_},
                                            {&BookingRow::external_id, old_id}}),
                            {{&BookingRow::external_id, id}});
    }

    std::int64_t count() const { return w_.written_count(); }

    // The box text once the file is done.
    std::string finish(const std::string& text) {
        batches_.commit();
        w_.finish();
        return w_.summary(text);
    }

  private:
    struct Event {
        std::int64_t id = 0;
        std::string checkin, checkout;
    };
    BookingWrites w_;
    WriteBatches batches_;  // after w_: closed before the disk catches up
    const char* source_;
    // The calendars' events that carry a confirmation code, by apartment.
    std::map<std::pair<std::int64_t, std::string>, Event> events_;
    std::int64_t last_before_ = 0;  // the highest booking id when the run started
};

// A booking an earlier version imported under an identifier made of the
// file's name and a count ("csv-NAME-N"): such an identifier says nothing
// of the row, so the row is told by its stay and its guest (or amount).
struct LegacyRow {
    std::string id, guest;  // guest folded
    double gross = 0;
};
using FileStay = std::tuple<std::int64_t, std::string, std::string>;
using LegacyRows = std::map<FileStay, std::vector<LegacyRow>>;

bool legacy_id(std::string_view id) {
    if (!id.starts_with("csv-")) return false;
    std::size_t dash = id.rfind('-');
    if (dash <= 4 || dash + 1 >= id.size()) return false;
    for (char ch : id.substr(dash + 1))
        if (ch < '0' || ch > '9') return false;
    return true;
}

LegacyRows legacy_rows(Store& s) {
    LegacyRows out;
    s.each(
        "SELECT external_id, property_id, checkin, checkout, guest, gross FROM bookings "
        "WHERE external_source = 'CSV' AND external_id LIKE 'csv-%'",
        {}, [&](const Cursor& c) {
            std::string_view id = c.text(0);
            if (!legacy_id(id)) return;
            out[{c.integer(1), std::string(c.text(2)), std::string(c.text(3))}].push_back(
                {std::string(id), text_fold(c.text(4)), num(c.value(5))});
        });
    return out;
}

// The earlier booking of the row, taken out of rows so that it stands for
// one row only.
std::optional<std::string> claim_legacy(LegacyRows& rows, std::int64_t pid, const CsvBooking& b) {
    auto it = rows.find({pid, b.checkin, b.checkout});
    if (it == rows.end()) return std::nullopt;
    const std::string guest = text_fold(b.guest);
    for (auto r = it->second.begin(); r != it->second.end(); ++r) {
        bool same = guest.empty() ? r->guest.empty() && std::abs(r->gross - b.gross) < 0.005
                                  : r->guest == guest;
        if (!same) continue;
        std::string id = std::move(r->id);
        it->second.erase(r);
        return id;
    }
    return std::nullopt;
}

bool has_word(const std::string& folded, std::initializer_list<std::string_view> words) {
    for (std::string_view w : words)
        if (folded.find(w) != std::string::npos) return true;
    return false;
}

// Why a row of an earnings export is no stay, if it is not one. Airbnb's
// transaction history holds, beside reservations, payouts, adjustments and
// resolutions, and cancellation fees (airbnb.com/help/article/304); the
// types are read in English and in the plain words of the other languages.
std::optional<SkipReason> not_a_stay(const CsvBooking& b) {
    if (b.kind.empty()) return std::nullopt;
    const std::string k = text_fold(b.kind);
    if (has_word(k, {"cancel", "annul", "storno", "stornier"})) return SkipReason::cancellation_fee;
    if (has_word(k, {"payout", "pagamento", "versamento", "virement", "versement", "auszahlung",
                     "pago"}))
        return SkipReason::payout;
    if (has_word(k, {"adjust", "resolution", "rettific", "risoluz", "ajust", "resolu", "anpassung",
                     "correc"}))
        return SkipReason::adjustment;
    if (has_word(k, {"reserv", "prenotaz", "buchung", "booking"})) return std::nullopt;
    return SkipReason::not_stay;
}

// What became of a row: stored, there already (under key), or skipped.
struct RowFate {
    enum class Kind : std::uint8_t { stored, known, skipped } kind = Kind::stored;
    std::string key;
    SkipReason reason = SkipReason::no_dates;
};

// The rows of a file read with a plan and judged as the import stores them,
// the one rule of the preview and the import: skip(reason) for a row passed
// over; keep(booking, identifier) for a row to store, false when it turns
// out to be there already; take_over(old identifier, identifier) for a row
// an earlier version imported under the file's name and a count. fate(row,
// booking, what became of it) for every row. exists(identifier): imported
// before. Returns the count of cut fields.
template <typename Exists, typename Skip, typename Keep, typename TakeOver, typename Fate>
std::int64_t csv_rows(Store& s, const fs::path& file, const CsvPlan& plan, Exists exists, Skip skip,
                      Keep keep, TakeOver take_over, Fate fate) {
    PropMap map = props(s).map;
    LegacyRows earlier = legacy_rows(s);
    std::unordered_map<std::int64_t, std::int64_t> exempt_ages;
    auto exempt_age = [&](std::int64_t pid) {
        auto it = exempt_ages.find(pid);
        if (it == exempt_ages.end())
            it = exempt_ages.emplace(pid, settings_of(s, pid).tax_exempt_age).first;
        return it->second;
    };
    FileText in(file, plan.encoding);
    std::vector<std::string> header;
    CsvDialect dialect;
    return stream_csv(
        [&] { return in.next(); }, header, dialect,
        [&](const std::vector<std::string>& row) {
            CsvBooking b = csv_row(plan, row);
            auto skipped = [&](SkipReason r) {
                skip(r);
                fate(b, RowFate{RowFate::Kind::skipped, "", r});
            };
            if (std::optional<SkipReason> r = not_a_stay(b)) return skipped(*r);
            std::optional<std::int64_t> pid = prop_id(map, b.apartment);
            if (!pid) return skipped(SkipReason::no_apartment);
            // A start and no night: a line of money, not a stay.
            if (b.nights && *b.nights == 0 && !b.checkin.empty())
                return skipped(SkipReason::not_stay);
            if (b.checkin.empty() || b.checkout.empty()) return skipped(SkipReason::no_dates);
            if (csv_is_cancelled(b.status)) return skipped(SkipReason::cancelled);
            if (stay_fault(b.checkin, b.checkout)) return skipped(SkipReason::bad_date);
            if (b.amount == CsvBooking::Amount::unreadable) return skipped(SkipReason::bad_amount);
            std::string id = b.id ? *b.id : csv_content_key(*pid, b);
            auto known = [&] {
                skip(SkipReason::already_imported);
                fate(b, RowFate{RowFate::Kind::known, id, SkipReason::already_imported});
            };
            if (exists(id)) return known();
            if (std::optional<std::string> old = claim_legacy(earlier, *pid, b)) {
                take_over(*old, id);
                return known();
            }
            FileBooking fb{*pid, b.platform, b.guest, b.checkin, b.checkout, b.gross, id};
            if (std::optional<Composition> c = csv_party(b, exempt_age(*pid))) fb.party = *c;
            if (!keep(b, fb)) return known();
            fate(b, RowFate{RowFate::Kind::stored, id, SkipReason::no_dates});
        },
        &plan.dialect);
}

// The whole file read once more before the import writes: its text in the
// plan's encoding and every quote closed. Throws ImportError.
void csv_check(const fs::path& file, const CsvPlan& plan) {
    // UTF-16 holds NUL bytes in every ASCII character.
    if (!utf16(plan.encoding))
        if (std::size_t at = utf8_fault(file, CSV_NUL, plan.encoding == TextEncoding::utf8);
            at != std::string_view::npos)
            throw ImportError(invalid_utf8_text(at));
    FileText in(file, plan.encoding);
    std::vector<std::string> header;
    CsvDialect dialect;
    stream_csv([&] { return in.next(); }, header, dialect, [](const std::vector<std::string>&) {},
               &plan.dialect);
}

// The import with a plan read from the file just now.
FileImportResult import_with(Store& s, const fs::path& file, const CsvPlan& plan) {
    FileImportResult out;
    try {
        if (plan.error) throw ImportError(*plan.error);
        FileWrites w(s, "CSV");
        try {
            w.truncated(csv_rows(
                s, file, plan, [&](const std::string& id) { return w.exists(id); },
                [&](SkipReason r) { w.skipped(r); },
                [&](const CsvBooking& b, const FileBooking& fb) {
                    const bool stored = w.insert(fb);
                    if (stored && b.amount == CsvBooking::Amount::empty) w.without_amount();
                    return stored;
                },
                [&](const std::string& old_id, const std::string& id) { w.take_over(old_id, id); },
                [](const CsvBooking&, const RowFate&) {}));
        } catch (...) {
            out.count = w.stop();
            throw;
        }
        const std::string text = w.finish(csv_import_text(w.count()));
        out.count = w.count();
        out.ok = true;
        out.refresh = true;
        out.notice = Notice::info(text, CSV_TITLE);
    } catch (const std::exception& e) {
        out.notice = Notice::error(import_failure_text(e), CSV_TITLE);
    }
    return out;
}

}  // namespace

FileReader::FileReader(const fs::path& file) : name_(file.filename().string()) {
    std::error_code ec;
    auto status = fs::status(file, ec);
    if (ec || !fs::exists(status)) throw ImportError("Il file " + name_ + " non esiste.");
    if (fs::is_directory(status)) throw ImportError(name_ + " è una cartella, non un file.");
    in_.open(file, std::ios::binary);
    if (!in_) throw ImportError("Impossibile aprire il file " + name_ + ".");
    buf_.resize(PIECE);
}

std::string_view FileReader::next() {
    if (!in_) return {};
    in_.read(buf_.data(), static_cast<std::streamsize>(buf_.size()));
    if (in_.bad()) throw ImportError("Impossibile leggere il file " + name_ + ".");
    return {buf_.data(), static_cast<std::size_t>(in_.gcount())};
}

std::string import_failure_text(const std::exception& e) {
    if (dynamic_cast<const StoreError*>(&e)) return store_error_text(e);
    return e.what();
}

CsvDialect csv_sniff(std::string_view sample) {
    CsvDialect best;
    double best_score = -1;
    std::size_t best_width = 0;
    char quote = quote_score(sample, '\'') > quote_score(sample, '"') ? '\'' : '"';
    // The sample may end inside a record: its last line is not judged.
    std::string_view judged = sample;
    if (!judged.empty() && judged.back() != '\n') {
        std::size_t nl = judged.rfind('\n');
        if (nl != std::string_view::npos) judged = judged.substr(0, nl + 1);
    }
    for (char d : CANDIDATES) {
        CsvDialect dialect{d, quote, false};
        auto records = parse_csv(judged, dialect);
        if (records.empty() || records.front().size() < 2) continue;
        std::size_t width = records.front().size(), same = 0;
        for (const auto& r : records) same += r.size() == width ? 1 : 0;
        double score = static_cast<double>(same) / static_cast<double>(records.size());
        if (score > best_score || (score == best_score && width > best_width)) {
            best = dialect;
            best_score = score;
            best_width = width;
        }
    }
    if (best_score < 0)
        throw ImportError(
            "Impossibile riconoscere il separatore del file CSV (punto e virgola, virgola o "
            "tabulazione).");
    // Blanks after every delimiter of the first line: they pad, not belong.
    std::string_view first = sample.substr(0, sample.find('\n'));
    std::size_t delims = 0, padded = 0;
    for (std::size_t i = 0; i < first.size(); ++i) {
        if (first[i] != best.delimiter) continue;
        ++delims;
        if (i + 1 < first.size() && first[i + 1] == ' ') ++padded;
    }
    best.skip_initial_space = delims > 0 && delims == padded;
    return best;
}

CsvTable csv_read(std::string_view bytes) {
    std::string decoded;
    if (std::optional<TextEncoding> e = utf16_of_bom(bytes)) {
        decoded = Utf16Decoder(*e == TextEncoding::utf16be).feed(bytes, true);
        bytes = decoded;
    }
    std::string_view text = bytes.starts_with(BOM) ? bytes.substr(BOM.size()) : bytes;
    if (std::size_t bad = utf8_invalid_at(text); bad != std::string_view::npos)
        throw ImportError(invalid_utf8_text(bad));
    if (text.find('\0') != std::string_view::npos) throw ImportError(CSV_NUL);
    CsvTable t;
    bool given = false;
    stream_csv(
        [&]() -> std::string_view {
            if (given) return {};
            given = true;
            return bytes;
        },
        t.header, t.dialect,
        [&](std::vector<std::string>& row) { t.rows.push_back(std::move(row)); });
    for (std::string& name : t.header) name = text_lower(name);
    return t;
}

CsvBooking csv_booking(const std::vector<std::string>& header,
                       const std::vector<std::string>& row) {
    CsvPlan plan;
    plan.header = header;
    plan.columns = csv_guess_columns(header);
    return csv_row(plan, row);
}

std::string csv_import_text(std::int64_t count) {
    return "Prenotazioni importate: " + std::to_string(count);
}

CsvPlan csv_plan_file(const fs::path& file, std::optional<TextEncoding> encoding) {
    CsvPlan plan;
    plan.file_name = file.filename().string();
    // The byte-order mark first, then UTF-8, then Windows-1252.
    std::optional<TextEncoding> bom = utf16_of_bom(file_start(file));
    if (!encoding && bom) encoding = bom;
    if (encoding && utf16(*encoding)) {
        plan.encoding = *encoding;
    } else {
        std::size_t fault = utf8_fault(file, CSV_NUL);
        plan.encoding = encoding                          ? *encoding
                        : fault == std::string_view::npos ? TextEncoding::utf8
                                                          : TextEncoding::windows1252;
        if (plan.encoding == TextEncoding::utf8 && fault != std::string_view::npos)
            throw ImportError(invalid_utf8_text(fault));
    }
    FileText in(file, plan.encoding);
    try {
        stream_csv([&] { return in.next(); }, plan.header, plan.dialect,
                   [&](const std::vector<std::string>& row) {
                       if (plan.rows++ == 0) plan.evidence.resize(plan.header.size());
                       for (std::size_t i = 0; i < row.size() && i < plan.evidence.size(); ++i)
                           plan.evidence[i].add(row[i]);
                   });
    } catch (const QuoteError& e) {
        plan.error = e.what();
    }
    plan.evidence.resize(plan.header.size());
    plan.columns = csv_guess_columns(plan.header);
    plan.platform = csv_guess_platform(plan.header);
    csv_reguess(plan);
    return plan;
}

CsvPreview csv_preview(Store& s, const fs::path& file, const CsvPlan& plan) {
    CsvPreview out;
    if (plan.error) {
        out.error = plan.error;
        return out;
    }
    std::unordered_set<std::string> known = file_ids(s, "CSV");
    for (CsvField f : CSV_PARTY_FIELDS) out.party = out.party || !plan.of(f).empty();
    std::int64_t guests = 1;
    try {
        out.truncated = csv_rows(
            s, file, plan, [&](const std::string& id) { return known.count(id) > 0; },
            [&](SkipReason r) { out.skipped.add(r); },
            [&](const CsvBooking& b, const FileBooking& fb) {
                known.insert(fb.external_id);
                ++out.stored;
                guests = fb.party.guests;
                if (b.amount == CsvBooking::Amount::empty) ++out.without_amount;
                return true;
            },
            [&](const std::string& old_id, const std::string& id) {
                known.erase(old_id);
                known.insert(id);
            },
            [&](const CsvBooking& b, const RowFate& f) {
                if (out.rows.size() >= CSV_PREVIEW_ROWS) return;
                CsvPreviewRow r{b.apartment, f.key,   b.checkin, b.checkout, b.guest,
                                b.platform,  b.gross, 1,         ""};
                // The party as the file gives it; for a stored row, as stored.
                if (std::optional<Composition> c = csv_party(b, 0)) r.guests = c->guests;
                switch (f.kind) {
                    case RowFate::Kind::stored:
                        r.guests = guests;
                        r.status = "nuova";
                        break;
                    case RowFate::Kind::known:
                        r.status = "già importata (" + f.key + ")";
                        break;
                    case RowFate::Kind::skipped:
                        r.id = b.id.value_or("");
                        r.status = std::string("saltata: ") + skip_reason_text(f.reason);
                        break;
                }
                out.rows.push_back(std::move(r));
            });
    } catch (const QuoteError& e) {
        out = CsvPreview();
        out.error = e.what();
    }
    return out;
}

std::string csv_preview_text(const CsvPreview& p) {
    if (p.error) return *p.error + "\n" + CSV_NOTHING_WRITTEN;
    std::string text = "Righe da importare: " + std::to_string(p.stored);
    if (std::string line = skipped_text(p.skipped); !line.empty()) text += "\n" + line;
    if (p.without_amount > 0) text += "\n" + no_amount_text(p.without_amount);
    if (p.truncated > 0) text += "\n" + truncated_text(p.truncated);
    if (!p.party) text += "\n" + std::string(CSV_NO_PARTY);
    return text;
}

CsvPlan csv_replan(const fs::path& file, const CsvPlan& old, TextEncoding encoding) {
    CsvPlan plan = csv_plan_file(file, encoding);
    if (plan.header.size() == old.header.size()) plan.columns = old.columns;
    plan.property = old.property;
    plan.platform = old.platform;
    plan.date_order_chosen = old.date_order_chosen;
    plan.number_form_chosen = old.number_form_chosen;
    if (old.date_order_chosen) plan.date_order = old.date_order;
    if (old.number_form_chosen) plan.number_form = old.number_form;
    csv_reguess(plan);
    return plan;
}

const std::array<TableColumn, CSV_PREVIEW_COLUMNS>& csv_preview_columns() {
    static const std::array<TableColumn, CSV_PREVIEW_COLUMNS> cols = {{
        {"Immobile", 250, false},
        {"Codice", 120, false},
        {"Check-in", 90, false},
        {"Check-out", 90, false},
        {"Ospite", 240, false},
        {"Piattaforma", 100, false},
        {"Lordo", 130, true},
        {"Ospiti", 60, true},
        {"Esito", 220, false},
    }};
    return cols;
}

std::array<std::string, CSV_PREVIEW_COLUMNS> csv_preview_texts(const CsvPreviewRow& r) {
    return {r.apartment, r.id,       r.checkin,     r.checkout,
            r.guest,     r.platform, euro(r.gross), std::to_string(r.guests),
            r.status};
}

std::optional<Composition> csv_party(const CsvBooking& b, std::int64_t exempt_age) {
    if (!b.adults && !b.children && !b.infants && !b.persons) return std::nullopt;
    const std::int64_t adults = b.adults.value_or(0), infants = b.infants.value_or(0);
    const std::int64_t children =
        std::max(b.children.value_or(0), static_cast<std::int64_t>(b.children_ages.size()));
    std::int64_t exempt = 0;
    if (exempt_age > 0)
        for (std::int64_t age : b.children_ages) exempt += age < exempt_age ? 1 : 0;
    const std::int64_t counted = adults + children + infants;
    const std::int64_t more = b.persons && *b.persons > counted ? *b.persons - counted : 0;
    BookingFormTexts f;
    f.adults_taxable = std::to_string(counted > 0 ? adults + more : 0);
    f.minors_taxable = std::to_string(children - exempt);
    f.minors_exempt = std::to_string(exempt + infants);
    f.other_exempt = "0";
    f.guests = std::to_string(b.persons.value_or(1));
    return compose_guests(f);
}

std::string csv_content_key(std::int64_t property_id, const CsvBooking& b) {
    std::string who = text_fold(b.guest);
    if (who.empty()) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.2f", b.gross);
        who = std::string("\x1f") + buf;
    }
    const std::string basis =
        std::to_string(property_id) + '\x1f' + b.checkin + '\x1f' + b.checkout + '\x1f' + who;
    if (sodium_init() < 0) throw ImportError("Impossibile inizializzare libsodium.");
    unsigned char digest[16];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(basis.data()),
                       basis.size(), nullptr, 0);
    static const char* hex = "0123456789abcdef";
    std::string out = "csv#";
    for (std::size_t i = 0; i < 10; ++i) {
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 15]);
    }
    return out;
}

std::vector<std::string> csv_column_choices(const CsvPlan& plan) {
    std::vector<std::string> lower;
    std::unordered_map<std::string, int> seen;
    for (const std::string& name : plan.header) ++seen[lower.emplace_back(text_lower(name))];
    std::vector<std::string> out = {CSV_NO_COLUMN};
    for (std::size_t i = 0; i < plan.header.size(); ++i) {
        const std::string& name = plan.header[i];
        std::string mark = "(colonna " + std::to_string(i + 1) + ")";
        out.push_back(name.empty() ? mark : seen[lower[i]] > 1 ? name + " " + mark : name);
    }
    return out;
}

FileImportResult channel_import_csv(Store& s, const fs::path& file, const CsvPlan& plan) {
    try {
        if (!plan.error) csv_check(file, plan);
    } catch (const std::exception& e) {
        FileImportResult out;
        out.notice = Notice::error(import_failure_text(e), CSV_TITLE);
        return out;
    }
    return import_with(s, file, plan);
}

FileImportResult channel_import_csv(Store& s, const fs::path& file) {
    CsvPlan plan;
    try {
        plan = csv_plan_file(file);
    } catch (const std::exception& e) {
        FileImportResult out;
        out.notice = Notice::error(import_failure_text(e), CSV_TITLE);
        return out;
    }
    return import_with(s, file, plan);
}

}  // namespace rr
