#include "channels/file_import.h"

#include <fstream>
#include <iterator>
#include <set>
#include <system_error>
#include <tuple>
#include <unordered_set>

#include "base/dates.h"
#include "base/numbers.h"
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

// CR LF and a lone CR both end a line, as text files are read.
std::string universal_newlines(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r') {
            out.push_back('\n');
            if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// Byte length of the first n characters of valid UTF-8.
std::size_t prefix_bytes(std::string_view s, std::size_t n) {
    std::size_t i = 0;
    for (std::size_t chars = 0; i < s.size() && chars < n; ++chars) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    }
    return i;
}

// Records of text in the dialect; a line with nothing on it gives no record.
std::vector<std::vector<std::string>> parse_csv(std::string_view text, const CsvDialect& d) {
    enum class St { record, field, in_field, quoted, quote_in_quoted };
    std::vector<std::vector<std::string>> out;
    std::vector<std::string> rec;
    std::string field;
    St st = St::record;
    auto save = [&] {
        rec.push_back(std::move(field));
        field.clear();
    };
    auto end_record = [&] {
        out.push_back(std::move(rec));
        rec.clear();
        st = St::record;
    };
    for (char c : text) {
        switch (st) {
            case St::record:
                if (c == '\n') break;  // blank line
                st = St::field;
                [[fallthrough]];
            case St::field:
                if (c == d.quote) {
                    st = St::quoted;
                } else if (c == d.delimiter) {
                    save();
                } else if (c == '\n') {
                    save();
                    end_record();
                } else if (c == ' ' && d.skip_initial_space) {
                } else {
                    field.push_back(c);
                    st = St::in_field;
                }
                break;
            case St::in_field:
                if (c == d.delimiter) {
                    save();
                    st = St::field;
                } else if (c == '\n') {
                    save();
                    end_record();
                } else {
                    field.push_back(c);
                }
                break;
            case St::quoted:
                if (c == d.quote)
                    st = St::quote_in_quoted;
                else
                    field.push_back(c);
                break;
            case St::quote_in_quoted:
                if (c == d.quote) {
                    field.push_back(c);
                    st = St::quoted;
                } else if (c == d.delimiter) {
                    save();
                    st = St::field;
                } else if (c == '\n') {
                    save();
                    end_record();
                } else {
                    field.push_back(c);
                    st = St::in_field;
                }
                break;
        }
    }
    if (st != St::record) {
        save();
        end_record();
    }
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

std::string read_file(const fs::path& file) {
    std::error_code ec;
    std::string name = file.filename().string();
    auto status = fs::status(file, ec);
    if (ec || !fs::exists(status)) throw ImportError("Il file " + name + " non esiste.");
    if (fs::is_directory(status)) throw ImportError(name + " è una cartella, non un file.");
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ImportError("Impossibile aprire il file " + name + ".");
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw ImportError("Impossibile leggere il file " + name + ".");
    return data;
}

struct FileBooking {
    std::int64_t property_id = 0;
    std::string platform, guest, checkin, checkout;
    double gross = 0;
    std::string external_id;
};

// One file's bookings into the store, each committed on its own.
class FileWrites {
  public:
    // The source's identifiers are read once: within a run the run is their
    // only writer.
    FileWrites(Store& s, const char* source) : w_(s), source_(source) {
        s.each("SELECT external_id FROM bookings WHERE external_source = ?", {source},
               [&](const Cursor& c) { known_.insert(c.value(0).text()); });
    }

    bool exists(const std::string& id) const { return known_.count(id) > 0; }

    void insert(const FileBooking& b) {
        const Settings& st = w_.settings(b.property_id);
        w_.store().run(
            "INSERT INTO bookings (property_id, platform, guest, checkin, checkout, gross, "
            "clean_income, platform_pct, pm_pct, cedolare_pct, manual_platform, manual_pm, "
            "clean_cost, extra, notes, created, guests, external_id, external_source, "
            "last_synced_at) VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?, ?, 0, 0, ?, 0, ?, ?, 1, ?, ?, ?)",
            {b.property_id, b.platform, b.guest, b.checkin, b.checkout, b.gross,
             platform_pct(b.platform, st), st.pm, st.cedolare, st.cleaning,
             std::string("Importata da ") + source_, w_.created(), b.external_id, source_,
             w_.stamp()});
        w_.wrote(w_.store().last_insert_id());
        known_.insert(b.external_id);
    }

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

using Stay = std::tuple<std::int64_t, std::string, std::string>;

// The stays imported by earlier runs under this file's fallback identifiers
// (prefix, a count, suffix). Those identifiers count the bookings of their
// run, so a later run can give the same record another one: the stay tells
// it apart from a new record.
std::set<Stay> fallback_stays(Store& s, const char* source, const std::string& prefix,
                              const std::string& suffix) {
    std::set<Stay> out;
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

std::string failure_text(const std::exception& e) {
    if (dynamic_cast<const StoreError*>(&e)) return store_error_text(e);
    return e.what();
}

}  // namespace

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
    if (bytes.starts_with(BOM)) bytes.remove_prefix(BOM.size());
    if (std::size_t bad = utf8_invalid_at(bytes); bad != std::string_view::npos)
        throw ImportError("Il file non è un testo UTF-8 valido (byte non valido alla posizione " +
                          std::to_string(bad) + ").");
    if (bytes.find('\0') != std::string_view::npos)
        throw ImportError("Il file contiene caratteri nulli: non è un file CSV.");
    std::string text = universal_newlines(bytes);
    std::string_view sample(text.data(), prefix_bytes(text, CSV_SAMPLE_CHARS));
    CsvTable t;
    t.dialect = csv_sniff(sample);
    auto records = parse_csv(text, t.dialect);
    if (records.empty()) return t;
    for (const std::string& name : records.front()) t.header.push_back(text_lower(trim(name)));
    t.rows.assign(std::make_move_iterator(records.begin() + 1),
                  std::make_move_iterator(records.end()));
    return t;
}

CsvBooking csv_booking(const std::vector<std::string>& header,
                       const std::vector<std::string>& row) {
    // A name given to several columns stands for the last of them.
    auto cell = [&](std::string_view name) -> const std::string* {
        for (std::size_t i = header.size(); i-- > 0;)
            if (header[i] == name) return i < row.size() ? &row[i] : nullptr;
        return nullptr;
    };
    auto first = [&](std::initializer_list<std::string_view> names) -> const std::string* {
        for (std::string_view n : names)
            if (const std::string* v = cell(n); v && !v->empty()) return v;
        return nullptr;
    };
    CsvBooking b;
    if (const std::string* v = first({"immobile", "property", "appartamento"})) b.apartment = *v;
    // An identifier of blanks would make the booking look entered by hand.
    for (std::string_view n : {"id", "booking_id"}) {
        const std::string* v = cell(n);
        if (v && !trim(*v).empty()) {
            b.id = *v;
            break;
        }
    }
    if (const std::string* v = first({"checkin", "check-in", "arrivo"}))
        b.checkin = channel_date(Json(*v));
    if (const std::string* v = first({"checkout", "check-out", "partenza"}))
        b.checkout = channel_date(Json(*v));
    if (const std::string* v = first({"ospite", "guest"})) b.guest = *v;
    if (const std::string* v = first({"piattaforma", "platform"})) b.platform = *v;
    if (const std::string* v = first({"lordo", "gross", "importo"})) b.gross = num(*v);
    return b;
}

std::string ical_date(std::string_view value) {
    std::string head = utf8_prefix(std::string(value), 8);
    if (head.size() != 8) return head;
    for (char c : head)
        if (c < '0' || c > '9') return head;
    std::string iso = head.substr(0, 4) + "-" + head.substr(4, 2) + "-" + head.substr(6, 2);
    return parse_date(iso) ? iso : head;
}

std::vector<IcalEvent> ical_read(std::string_view bytes) {
    std::string text = utf8_repair(bytes);
    // CR LF to LF only: a lone CR stays part of its line.
    std::string lf;
    lf.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        lf.push_back(text[i]);
    }
    constexpr std::string_view MARK = "BEGIN:VEVENT";
    std::vector<IcalEvent> out;
    std::size_t at = lf.find(MARK);
    while (at != std::string::npos) {
        std::size_t start = at + MARK.size();
        std::size_t next = lf.find(MARK, start);
        std::string_view block(lf.data() + start,
                               (next == std::string::npos ? lf.size() : next) - start);
        auto value = [&](std::string_view name) {
            std::size_t pos = 0;
            while (pos <= block.size()) {
                std::size_t nl = block.find('\n', pos);
                std::string_view line = block.substr(
                    pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
                if (line.starts_with(name)) {
                    std::size_t colon = line.find(':');
                    return colon == std::string_view::npos ? std::string()
                                                           : trim(line.substr(colon + 1));
                }
                if (nl == std::string_view::npos) break;
                pos = nl + 1;
            }
            return std::string();
        };
        IcalEvent e;
        e.uid = value("UID");
        e.checkin = ical_date(value("DTSTART"));
        e.checkout = ical_date(value("DTEND"));
        e.guest = value("SUMMARY");
        if (e.guest.empty()) e.guest = ICAL_DEFAULT_GUEST;
        out.push_back(std::move(e));
        at = next;
    }
    return out;
}

std::string csv_import_text(std::int64_t count) {
    return "Prenotazioni importate: " + std::to_string(count);
}

std::string ical_import_text(std::int64_t count) {
    return "Eventi importati: " + std::to_string(count);
}

FileImportResult channel_import_csv(Store& s, const fs::path& file) {
    FileImportResult out;
    try {
        CsvTable t = csv_read(read_file(file));
        PropMap map = props(s).map;
        std::string name = file.filename().string();
        std::set<Stay> earlier = fallback_stays(s, "CSV", "csv-" + name + "-", "");
        FileWrites w(s, "CSV");
        try {
            for (const auto& row : t.rows) {
                CsvBooking b = csv_booking(t.header, row);
                std::optional<std::int64_t> pid = prop_id(map, b.apartment);
                if (!pid) continue;
                std::string id = b.id ? *b.id : "csv-" + name + "-" + std::to_string(w.count());
                if (b.checkin.empty() || b.checkout.empty()) continue;
                if (w.exists(id)) continue;
                if (!b.id && earlier.count({*pid, b.checkin, b.checkout})) continue;
                w.insert({*pid, b.platform, b.guest, b.checkin, b.checkout, b.gross, id});
            }
        } catch (...) {
            out.count = w.count();
            throw;
        }
        out.count = w.count();
        out.ok = true;
        out.refresh = true;
        out.notice = Notice::info(w.finish(csv_import_text(out.count)), CSV_TITLE);
    } catch (const std::exception& e) {
        out.notice = Notice::error(failure_text(e), CSV_TITLE);
    }
    return out;
}

FileImportResult channel_import_ical(Store& s, const fs::path& file, std::string_view apartment) {
    FileImportResult out;
    try {
        PropMap map = props(s).map;
        if (map.empty()) {
            out.notice = Notice::warning(ICAL_NO_PROPERTY, ICAL_TITLE);
            return out;
        }
        std::optional<std::int64_t> pid = prop_id(map, apartment);
        if (!pid) {
            out.notice =
                Notice::error("Immobile non trovato: " + std::string(apartment) + ".", ICAL_TITLE);
            return out;
        }
        std::vector<IcalEvent> events = ical_read(read_file(file));
        std::string name = file.filename().string();
        std::set<Stay> earlier = fallback_stays(s, "iCal", "ical-", "-" + name);
        FileWrites w(s, "iCal");
        try {
            for (const IcalEvent& e : events) {
                std::string id =
                    e.uid.empty() ? "ical-" + std::to_string(w.count()) + "-" + name : e.uid;
                if (e.checkin.empty() || e.checkout.empty()) continue;
                if (w.exists(id)) continue;
                if (e.uid.empty() && earlier.count({*pid, e.checkin, e.checkout})) continue;
                w.insert({*pid, "iCal", e.guest, e.checkin, e.checkout, 0, id});
            }
        } catch (...) {
            out.count = w.count();
            throw;
        }
        out.count = w.count();
        out.ok = true;
        out.refresh = true;
        out.notice = Notice::info(w.finish(ical_import_text(out.count)), ICAL_TITLE);
    } catch (const std::exception& e) {
        out.notice = Notice::error(failure_text(e), ICAL_TITLE);
    }
    return out;
}

}  // namespace rr
