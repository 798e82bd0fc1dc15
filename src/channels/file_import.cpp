#include "channels/file_import.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <system_error>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "base/dates.h"
#include "base/numbers.h"
#include "base/stay_dates.h"
#include "base/text.h"
#include "channels/bookings.h"
#include "model/settings.h"
#include "sources/writes.h"
#include "store/store.h"

namespace rr {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view BOM = "\xEF\xBB\xBF";
constexpr char CANDIDATES[] = {';', ',', '\t'};

// Byte length of the first n characters of valid UTF-8.
std::size_t prefix_bytes(std::string_view s, std::size_t n) {
    std::size_t i = 0;
    for (std::size_t chars = 0; i < s.size() && chars < n; ++chars) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    }
    return i;
}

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

// A file's text as UTF-8, piece by piece: as it is, or from Windows-1252
// with its byte-order mark (of a file that is UTF-8 only in part) left out.
class FileText {
  public:
    FileText(const fs::path& file, TextEncoding encoding) : in_(file), encoding_(encoding) {}
    // The next piece; empty at the end.
    std::string_view next() {
        for (;;) {
            std::string_view piece = in_.next();
            if (encoding_ == TextEncoding::utf8 || piece.empty()) return piece;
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
    bool first_ = true;
    std::string text_;
};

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
        given ? *given
              : csv_sniff(std::string_view(head).substr(0, prefix_bytes(head, CSV_SAMPLE_CHARS)));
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
};

// The identifiers of the source's bookings.
std::unordered_set<std::string> file_ids(Store& s, const char* source) {
    std::unordered_set<std::string> out;
    s.each("SELECT external_id FROM bookings WHERE external_source = ?", {source},
           [&](const Cursor& c) { out.insert(c.value(0).text()); });
    return out;
}

// One file's bookings into the store, each committed on its own.
class FileWrites {
  public:
    // The source's identifiers are read once: within a run the run is their
    // only writer.
    FileWrites(Store& s, const char* source)
        : w_(s), source_(source), known_(file_ids(s, source)) {}

    bool exists(const std::string& id) const { return known_.count(id) > 0; }

    // False for a booking another program wrote meanwhile.
    bool insert(const FileBooking& b) {
        const Settings& st = w_.settings(b.property_id);
        try {
            w_.store().run(
                "INSERT INTO bookings (property_id, platform, guest, checkin, checkout, gross, "
                "clean_income, platform_pct, pm_pct, cedolare_pct, manual_platform, manual_pm, "
                "clean_cost, extra, notes, created, guests, external_id, external_source, "
                "last_synced_at) VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?, ?, 0, 0, ?, 0, ?, ?, 1, ?, ?, "
                "?)",
                {b.property_id, b.platform, b.guest, b.checkin, b.checkout, b.gross,
                 platform_pct(b.platform, st), st.pm, st.cedolare, st.cleaning,
                 std::string("Importata da ") + source_, w_.created(), b.external_id, source_,
                 w_.stamp()});
        } catch (const StoreError& e) {
            if (!written_meanwhile(e)) throw;
            w_.written_by_another(source_, b.external_id, b.property_id);
            known_.insert(b.external_id);
            return false;
        }
        w_.inserted(w_.store().last_insert_id(), b.property_id);
        known_.insert(b.external_id);
        return true;
    }

    void truncated(std::int64_t n) { w_.truncated(n); }
    void skipped(SkipReason r) { w_.skipped(r); }
    void without_amount() { w_.without_amount(); }

    std::int64_t count() const { return static_cast<std::int64_t>(w_.written().size()); }

    // The box text once the file is done.
    std::string finish(const std::string& text) {
        w_.finish();
        return w_.summary(text);
    }

  private:
    BookingWrites w_;
    const char* source_;
    std::unordered_set<std::string> known_;
};

using FileStay = std::tuple<std::int64_t, std::string, std::string>;

// The stays imported by earlier runs under this file's fallback identifiers
// (prefix, a count, suffix). Those identifiers count the bookings of their
// run, so a later run can give the same record another one: the stay tells
// it apart from a new record.
std::set<FileStay> fallback_stays(Store& s, const char* source, const std::string& prefix,
                                  const std::string& suffix) {
    std::set<FileStay> out;
    s.each(
        "SELECT external_id, property_id, checkin, checkout FROM bookings "
        "WHERE external_source = ?",
        {source}, [&](const Cursor& c) {
            std::string_view id = c.text(0);
            if (id.size() <= prefix.size() + suffix.size() || !id.starts_with(prefix) ||
                !id.ends_with(suffix))
                return;
            std::string_view n =
                id.substr(prefix.size(), id.size() - prefix.size() - suffix.size());
            for (char ch : n)
                if (ch < '0' || ch > '9') return;
            out.emplace(c.integer(1), std::string(c.text(2)), std::string(c.text(3)));
        });
    return out;
}

// The rows of a file read with a plan and judged as the import stores them,
// the one rule of the preview and the import: skip(reason) for a row passed
// over; keep(booking, apartment id, identifier) for a row to store, false
// when it turns out to be there already. exists(identifier): imported
// before. Returns the count of cut fields.
template <typename Exists, typename Skip, typename Keep>
std::int64_t csv_rows(Store& s, const fs::path& file, const CsvPlan& plan, Exists exists, Skip skip,
                      Keep keep) {
    PropMap map = props(s).map;
    std::set<FileStay> earlier = fallback_stays(s, "CSV", "csv-" + plan.file_name + "-", "");
    FileText in(file, plan.encoding);
    std::vector<std::string> header;
    CsvDialect dialect;
    std::int64_t stored = 0;
    return stream_csv([&] { return in.next(); }, header, dialect,
                      [&](const std::vector<std::string>& row) {
                          CsvBooking b = csv_row(plan, row);
                          std::optional<std::int64_t> pid = prop_id(map, b.apartment);
                          if (!pid) return skip(SkipReason::no_apartment);
                          if (b.checkin.empty() || b.checkout.empty())
                              return skip(SkipReason::no_dates);
                          if (csv_is_cancelled(b.status)) return skip(SkipReason::cancelled);
                          if (stay_fault(b.checkin, b.checkout)) return skip(SkipReason::bad_date);
                          if (b.amount == CsvBooking::Amount::unreadable)
                              return skip(SkipReason::bad_amount);
                          std::string id =
                              b.id ? *b.id : "csv-" + plan.file_name + "-" + std::to_string(stored);
                          if (exists(id) || (!b.id && earlier.count({*pid, b.checkin, b.checkout})))
                              return skip(SkipReason::already_imported);
                          if (keep(b, *pid, id))
                              ++stored;
                          else
                              skip(SkipReason::already_imported);
                      },
                      &plan.dialect);
}

// The whole file read once more before the import writes: its text in the
// plan's encoding and every quote closed. Throws ImportError.
void csv_check(const fs::path& file, const CsvPlan& plan) {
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
                [&](const CsvBooking& b, std::int64_t pid, const std::string& id) {
                    const bool stored =
                        w.insert({pid, b.platform, b.guest, b.checkin, b.checkout, b.gross, id});
                    if (stored && b.amount == CsvBooking::Amount::empty) w.without_amount();
                    return stored;
                }));
        } catch (...) {
            out.count = w.count();
            throw;
        }
        out.count = w.count();
        out.ok = true;
        out.refresh = true;
        out.notice = Notice::info(w.finish(csv_import_text(out.count)), CSV_TITLE);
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
    std::size_t fault = utf8_fault(file, CSV_NUL);
    plan.encoding = encoding                          ? *encoding
                    : fault == std::string_view::npos ? TextEncoding::utf8
                                                      : TextEncoding::windows1252;
    if (plan.encoding == TextEncoding::utf8 && fault != std::string_view::npos)
        throw ImportError(invalid_utf8_text(fault));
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
    try {
        out.truncated = csv_rows(
            s, file, plan, [&](const std::string& id) { return known.count(id) > 0; },
            [&](SkipReason r) { out.skipped.add(r); },
            [&](const CsvBooking& b, std::int64_t, const std::string& id) {
                known.insert(id);
                ++out.stored;
                if (b.amount == CsvBooking::Amount::empty) ++out.without_amount;
                if (out.rows.size() < CSV_PREVIEW_ROWS)
                    out.rows.push_back(
                        {b.apartment, id, b.checkin, b.checkout, b.guest, b.platform, b.gross});
                return true;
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
    }};
    return cols;
}

std::array<std::string, CSV_PREVIEW_COLUMNS> csv_preview_texts(const CsvPreviewRow& r) {
    return {r.apartment, r.id, r.checkin, r.checkout, r.guest, r.platform, euro(r.gross)};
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
