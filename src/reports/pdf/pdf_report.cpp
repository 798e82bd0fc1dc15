#include "reports/pdf/pdf_report.h"

#include <QBuffer>
#include <QByteArray>
#include <QDateTime>
#include <QFont>
#include <QFontMetricsF>
#include <QLineF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <filesystem>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/files.h"

namespace rr {

namespace {

// Device units per point: the writer works at 1200 dpi, the layout in points.
constexpr double RESOLUTION = 1200;
constexpr double K = RESOLUTION / 72.0;
constexpr double MM = 72.0 / 25.4;

constexpr double MARGIN_LEFT = 16 * MM;
constexpr double MARGIN_RIGHT = 16 * MM;
constexpr double MARGIN_TOP = 18 * MM;
constexpr double MARGIN_BOTTOM = 16 * MM;

constexpr double CELL_PAD_V = 6;
// Room at either side of a cell's text, so that it never touches the grid.
constexpr double CELL_PAD_H = 4;
constexpr double GRID = 0.35;

constexpr double CARD_WIDTH = 150;
constexpr double CARD_PAD = 10;
constexpr double CARD_PAD_RIGHT = 6;
constexpr double CARD_RULE = 4;
constexpr double CARD_BORDER = 0.8;

const QColor NAVY(0x0b, 0x24, 0x47);
const QColor SLATE(0x47, 0x55, 0x69);
const QColor FOOTER(0x64, 0x74, 0x8b);
const QColor GRID_COLOUR(0xcb, 0xd5, 0xe1);
const QColor STRIPE(0xf8, 0xfa, 0xfc);
const QColor CARD_FILL(0xef, 0xf6, 0xff);
const QColor CARD_EDGE(0x93, 0xc5, 0xfd);

QString q(const std::string& s) { return QString::fromStdString(s); }

QFont pdf_font(bool bold, double size) {
    QFont f(QStringLiteral("Helvetica"));
    f.setPointSizeF(size);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// Control characters would print as boxes: line breaks become line
// separators, tabs and the rest blanks.
QString printable(const QString& text, bool& simple) {
    simple = true;
    for (QChar c : text)
        if (c.unicode() < 0x20 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            simple = false;
            break;
        }
    if (simple) return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text[i];
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
        if (c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator)
            out += QChar::LineSeparator;
        else if (c.unicode() < 0x20)
            out += u' ';
        else
            out += c;
    }
    return out;
}

// A font with its metrics on the writer.
struct FontSet {
    QFont font;
    QFontMetricsF fm;
    double leading;   // device units
    double baseline;  // from the top of a line, device units
    QColor colour;

    FontSet(const QFont& f, QPaintDevice* dev, double leading_pt, QColor c)
        : font(f), fm(f, dev), leading(leading_pt * K), colour(std::move(c)) {
        baseline = (leading - (fm.ascent() + fm.descent())) / 2 + fm.ascent();
    }
};

class Flow {
  public:
    // total_pages: the document's page count, known from a first pass, for
    // "Pagina N di M"; 0 is that first pass, which lays the pages out with
    // the writer's metrics but draws nothing (p is not begun).
    Flow(QPdfWriter& w, QPainter& p, const ReportDoc& doc, int total_pages)
        : w_(w),
          p_(p),
          doc_(doc),
          total_pages_(total_pages),
          painting_(total_pages > 0),
          cell_(pdf_font(false, 8), &w, pdf_styles().cell.leading, Qt::black),
          head_(pdf_font(true, 8), &w, pdf_styles().header_cell.leading, Qt::white),
          bold_cell_(pdf_font(true, 8), &w, pdf_styles().cell.leading, Qt::black) {
        QSizeF size = QPageSize(QPageSize::A4).size(QPageSize::Point);
        if (doc.orientation == PageOrientation::landscape) size.transpose();
        page_w_ = size.width() * K;
        page_h_ = size.height() * K;
        left_ = MARGIN_LEFT * K;
        right_ = page_w_ - MARGIN_RIGHT * K;
        top_ = MARGIN_TOP * K;
        bottom_ = page_h_ - MARGIN_BOTTOM * K;
        new_page();
    }

    int pages() const { return page_; }

    // next: the block that follows, if any; a heading stays with the start
    // of the table under it.
    void block(const DocBlock& b, const DocBlock* next) {
        if (const auto* para = std::get_if<DocParagraph>(&b)) {
            const PdfStyles& s = pdf_styles();
            const PdfTextStyle& st = para->style == ParagraphStyle::title        ? s.title
                                     : para->style == ParagraphStyle::subtitle   ? s.subtitle
                                     : para->style == ParagraphStyle::body       ? s.body
                                     : para->style == ParagraphStyle::letterhead ? s.letterhead
                                                                                 : s.section;
            const DocTable* table = next ? std::get_if<DocTable>(next) : nullptr;
            const DocParagraph* text = next ? std::get_if<DocParagraph>(next) : nullptr;
            if (table && !at_top()) {
                const double need =
                    (st.space_before + st.leading + st.space_after) * K + table_kept_height(*table);
                if (room() < need) new_page();
            } else if (text && para->style == ParagraphStyle::section && !at_top()) {
                // A heading over text keeps at least the text's first line.
                const PdfTextStyle& under =
                    text->style == ParagraphStyle::section ? s.section : s.body;
                const double need = (st.space_before + st.leading + st.space_after) * K +
                                    (under.space_before + under.leading) * K;
                if (room() < need) new_page();
            }
            paragraph(st, para->text);
        } else if (const auto* c = std::get_if<DocCards>(&b)) {
            pdf_summary_cards(*c);
        } else if (const auto* t = std::get_if<DocTable>(&b)) {
            pdf_table(*t);
        } else if (const auto* sp = std::get_if<DocSpacer>(&b)) {
            y_ += sp->height * K;
            if (y_ >= bottom_) new_page();
        }
    }

  private:
    double width() const { return right_ - left_; }
    double room() const { return bottom_ - y_; }
    bool at_top() const { return y_ <= top_; }

    void new_page() {
        if (painting_ && page_ > 0 && !w_.newPage())
            throw PdfWriteError("impossibile aggiungere una pagina");
        ++page_;
        pdf_header_footer();
        y_ = top_;
    }

    // The decoration of every page: the band with the program's name, the
    // time the page is drawn and its number.
    void pdf_header_footer() {
        if (!painting_) return;
        p_.fillRect(QRectF(0, 0, page_w_, 34 * K), NAVY);
        p_.setFont(pdf_font(true, 11));
        p_.setPen(Qt::white);
        p_.drawText(QPointF(28 * K, 22 * K), doc_.band_title.empty()
                                                 ? QStringLiteral("Varnolt Rorora Rovorez")
                                                 : q(doc_.band_title));
        const QFont small = pdf_font(false, 8);
        p_.setFont(small);
        p_.setPen(FOOTER);
        const double base = page_h_ - 18 * K;
        p_.drawText(QPointF(28 * K, base),
                    doc_.footer ? q(*doc_.footer)
                                : QStringLiteral("Generato il ") +
                                      QDateTime::fromSecsSinceEpoch(clock_time_t())
                                          .toString(QStringLiteral("dd/MM/yyyy HH:mm")));
        const QString number = QStringLiteral("Pagina %1 di %2").arg(page_).arg(total_pages_);
        const double adv = QFontMetricsF(small, &w_).horizontalAdvance(number);
        p_.drawText(QPointF(page_w_ - 28 * K - adv, base), number);
    }

    // Lines of text that fit width: a line may break at a blank or, for a
    // word longer than the width, between any two characters.
    std::vector<QString> wrap(const QString& raw, const FontSet& f, double w) const {
        bool simple = true;
        const QString text = printable(raw, simple);
        if (simple && f.fm.horizontalAdvance(text) <= w) return {text};
        std::vector<QString> lines;
        QTextLayout layout(text, f.font, &w_);
        QTextOption opt;
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(opt);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(std::max(w, 1.0));
            QString part = text.mid(line.textStart(), line.textLength());
            while (!part.isEmpty() && (part.back() == u' ' || part.back() == QChar::LineSeparator))
                part.chop(1);
            lines.push_back(part);
        }
        layout.endLayout();
        if (lines.empty()) lines.emplace_back();
        return lines;
    }

    void draw_line(const FontSet& f, const QString& text, double x, double top) {
        if (painting_) p_.drawText(QPointF(x, top + f.baseline), text);
    }

    void use(const FontSet& f) {
        if (!painting_) return;
        p_.setFont(f.font);
        p_.setPen(f.colour);
    }

    void paragraph(const PdfTextStyle& st, const std::string& text) {
        const FontSet f(pdf_font(st.bold, st.size), &w_, st.leading, st.color);
        if (!at_top()) y_ += st.space_before * K;
        const auto lines = wrap(q(text), f, width());
        use(f);
        for (const QString& line : lines) {
            if (room() < f.leading && !at_top()) {
                new_page();
                use(f);
            }
            double x = left_;
            if (st.centred) x += (width() - f.fm.horizontalAdvance(line)) / 2;
            draw_line(f, line, x, y_);
            y_ += f.leading;
        }
        y_ += st.space_after * K;
    }

    // One row of cards, each as wide as fits: four of the full width would
    // run past the margin of a portrait page.
    void pdf_summary_cards(const DocCards& c) {
        if (c.items.empty()) return;
        const double n = static_cast<double>(c.items.size());
        const double cw = std::min(CARD_WIDTH * K, width() / n);
        const FontSet label(pdf_font(false, 8), &w_, 8 * 1.2, SLATE);
        const FontSet value(pdf_font(true, 14), &w_, 14 * 1.2, NAVY);
        const double inner = cw - (CARD_PAD + CARD_PAD_RIGHT) * K;
        std::vector<std::vector<QString>> labels, values;
        double h = 0;
        for (const auto& [l, v] : c.items) {
            labels.push_back(wrap(q(l), label, inner));
            values.push_back(wrap(q(v), value, inner));
            h = std::max(
                h, labels.back().size() * label.leading + values.back().size() * value.leading);
        }
        h += 2 * CARD_PAD * K;
        if (room() < h && !at_top()) new_page();
        if (!painting_) {
            y_ += h;
            return;
        }
        const double strip = cw * n;
        p_.fillRect(QRectF(left_, y_, strip, h), CARD_FILL);
        p_.setPen(QPen(Qt::white, CARD_RULE * K));
        for (std::size_t i = 1; i < c.items.size(); ++i)
            p_.drawLine(QLineF(left_ + cw * i, y_, left_ + cw * i, y_ + h));
        p_.setPen(QPen(CARD_EDGE, CARD_BORDER * K));
        p_.setBrush(Qt::NoBrush);
        p_.drawRect(QRectF(left_, y_, strip, h));
        for (std::size_t i = 0; i < c.items.size(); ++i) {
            const double x = left_ + cw * i + CARD_PAD * K;
            double top = y_ + CARD_PAD * K;
            use(label);
            for (const QString& line : labels[i]) {
                draw_line(label, line, x, top);
                top += label.leading;
            }
            use(value);
            for (const QString& line : values[i]) {
                draw_line(value, line, x, top);
                top += value.leading;
            }
        }
        y_ += h;
    }

    struct LaidRow {
        std::vector<std::vector<QString>> cells;
        std::size_t lines = 1;
        const std::vector<bool>* right = nullptr;  // columns aligned right
    };

    LaidRow lay_row(const std::vector<std::string>& texts, const FontSet& f,
                    const std::vector<double>& widths) const {
        LaidRow r;
        r.right = right_cols_;
        r.cells.resize(widths.size());
        for (std::size_t c = 0; c < widths.size(); ++c) {
            const QString t = c < texts.size() ? q(texts[c]) : QString();
            r.cells[c] = wrap(t, f, widths[c] - 2 * CELL_PAD_H * K);
            r.lines = std::max(r.lines, r.cells[c].size());
        }
        return r;
    }

    double row_height(std::size_t lines, const FontSet& f) const {
        return static_cast<double>(lines) * f.leading + 2 * CELL_PAD_V * K;
    }

    // Draws lines [from, to) of a row at y_ and moves below it.
    void draw_row(const LaidRow& r, std::size_t from, std::size_t to, const FontSet& f,
                  const std::vector<double>& widths, const QColor& fill) {
        const double h = row_height(to - from, f);
        if (!painting_) {
            y_ += h;
            return;
        }
        double total = 0;
        for (double w : widths) total += w;
        p_.fillRect(QRectF(left_, y_, total, h), fill);
        use(f);
        double x = left_;
        for (std::size_t c = 0; c < widths.size(); ++c) {
            const auto& cell = r.cells[c];
            const std::size_t end = std::min(to, cell.size());
            const std::size_t shown = end > from ? end - from : 0;
            // Vertically centred in the piece of the row on this page.
            double top = y_ + (h - static_cast<double>(shown) * f.leading) / 2;
            const bool right = r.right && c < r.right->size() && (*r.right)[c];
            for (std::size_t i = from; i < end; ++i) {
                const double at =
                    right ? x + widths[c] - CELL_PAD_H * K - f.fm.horizontalAdvance(cell[i])
                          : x + CELL_PAD_H * K;
                draw_line(f, cell[i], at, top);
                top += f.leading;
            }
            x += widths[c];
        }
        QLineF grid[32];
        std::size_t n = 0;
        grid[n++] = QLineF(left_, y_, left_ + total, y_);
        grid[n++] = QLineF(left_, y_ + h, left_ + total, y_ + h);
        x = left_;
        for (std::size_t c = 0; c <= widths.size() && n < std::size(grid); ++c) {
            grid[n++] = QLineF(x, y_, x, y_ + h);
            if (c < widths.size()) x += widths[c];
        }
        p_.setPen(QPen(GRID_COLOUR, GRID * K));
        p_.drawLines(grid, static_cast<int>(n));
        y_ += h;
    }

    std::vector<double> column_widths(const DocTable& t) const {
        std::vector<double> widths;
        double total = 0;
        for (double w : t.widths_mm) {
            widths.push_back(w * MM * K);
            total += widths.back();
        }
        // Wider than the text: narrowed to fit, each column in proportion.
        if (total > width())
            for (double& w : widths) w *= width() / total;
        return widths;
    }

    // The header row and the first body row (at most a page).
    double table_start_height(const DocTable& t) const {
        const auto widths = column_widths(t);
        const double header_h = row_height(lay_row(t.header, head_, widths).lines, head_);
        if (t.rows.empty()) return header_h;
        const double first = row_height(lay_row(t.rows.front(), cell_, widths).lines, cell_);
        return header_h + std::min(first, bottom_ - top_ - header_h);
    }

    // What must fit below a heading: the start of the table, or the whole
    // of one kept together when a page holds it.
    double table_kept_height(const DocTable& t) const {
        if (!t.keep_together) return table_start_height(t);
        const auto widths = column_widths(t);
        double whole = row_height(lay_row(t.header, head_, widths).lines, head_);
        for (const auto& row : t.rows)
            whole += row_height(lay_row(row, cell_, widths).lines, cell_);
        return whole <= bottom_ - top_ ? whole : table_start_height(t);
    }

    // A table under its header row, broken between rows (a row taller than
    // a page between its lines), the header repeated on every page.
    void pdf_table(const DocTable& t) {
        const std::vector<double> widths = column_widths(t);
        right_cols_ = &t.right;
        const LaidRow header = lay_row(t.header, head_, widths);
        const double header_h = row_height(header.lines, head_);
        auto draw_header = [&] { draw_row(header, 0, header.lines, head_, widths, NAVY); };
        if (room() < table_start_height(t) && !at_top()) new_page();
        if (t.keep_together && !at_top()) {
            double whole = header_h;
            for (const auto& row : t.rows)
                whole += row_height(lay_row(row, cell_, widths).lines, cell_);
            if (whole > room() && whole <= bottom_ - top_) new_page();
        }
        draw_header();

        for (std::size_t i = 0; i < t.rows.size(); ++i) {
            const QColor& fill = i % 2 == 0 ? QColor(Qt::white) : STRIPE;
            const bool total = t.bold_last && i + 1 == t.rows.size();
            const FontSet& font = total ? bold_cell_ : cell_;
            const LaidRow r = lay_row(t.rows[i], font, widths);
            const double h = row_height(r.lines, font);
            if (h <= room()) {
                draw_row(r, 0, r.lines, font, widths, total ? CARD_FILL : fill);
                continue;
            }
            if (h <= bottom_ - top_ - header_h) {
                new_page();
                draw_header();
                draw_row(r, 0, r.lines, font, widths, total ? CARD_FILL : fill);
                continue;
            }
            // Taller than a page: as many lines as fit on each page.
            std::size_t from = 0;
            while (from < r.lines) {
                auto fit = static_cast<std::size_t>(
                    std::max(0.0, (room() - 2 * CELL_PAD_V * K) / cell_.leading));
                if (fit == 0) {
                    new_page();
                    draw_header();
                    continue;
                }
                const std::size_t to = std::min(r.lines, from + fit);
                draw_row(r, from, to, cell_, widths, fill);
                from = to;
            }
        }
        right_cols_ = nullptr;
    }

    QPdfWriter& w_;
    QPainter& p_;
    const ReportDoc& doc_;
    int total_pages_ = 0;
    bool painting_ = false;
    FontSet cell_;
    FontSet head_;
    FontSet bold_cell_;
    const std::vector<bool>* right_cols_ = nullptr;
    double page_w_ = 0, page_h_ = 0;
    double left_ = 0, right_ = 0, top_ = 0, bottom_ = 0;
    double y_ = 0;
    int page_ = 0;
};

QString title_of(const ReportDoc& doc) {
    for (const auto& b : doc.blocks)
        if (const auto* p = std::get_if<DocParagraph>(&b))
            if (p->style == ParagraphStyle::title) return q(p->text);
    return {};
}

}  // namespace

const PdfStyles& pdf_styles() {
    static const PdfStyles s = [] {
        PdfStyles out;
        out.title = {true, 22, 26, NAVY, 0, 8, true};
        out.subtitle = {false, 10, 12, SLATE, 0, 12, false};
        out.section = {true, 13, 18, NAVY, 10, 7, false};
        out.cell = {false, 8, 9, Qt::black, 0, 0, false};
        out.header_cell = {true, 8, 9, Qt::white, 0, 0, false};
        out.small = {false, 8, 9.6, SLATE, 0, 0, false};
        out.body = {false, 10, 14, Qt::black, 2, 2, false};
        out.letterhead = {false, 9, 11, SLATE, 0, 0, false};
        return out;
    }();
    return s;
}

namespace {

int render_pass(const ReportDoc& doc, QIODevice* out, int total_pages) {
    QPdfWriter w(out);
    w.setResolution(static_cast<int>(RESOLUTION));
    w.setCreator(QStringLiteral("Varnolt Rorora Rovorez"));
    w.setTitle(title_of(doc));
    const auto orient = doc.orientation == PageOrientation::landscape ? QPageLayout::Landscape
                                                                      : QPageLayout::Portrait;
    w.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), orient, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    // The counting pass (no total yet) begins no painter: nothing is drawn.
    QPainter p;
    if (total_pages > 0 && !p.begin(&w))
        throw PdfWriteError("impossibile avviare la scrittura del PDF");
    int pages = 0;
    try {
        Flow flow(w, p, doc, total_pages);
        for (std::size_t i = 0; i < doc.blocks.size(); ++i)
            flow.block(doc.blocks[i], i + 1 < doc.blocks.size() ? &doc.blocks[i + 1] : nullptr);
        pages = flow.pages();
    } catch (...) {
        if (p.isActive()) p.end();
        throw;
    }
    if (p.isActive() && !p.end()) throw PdfWriteError("impossibile completare il PDF");
    return pages;
}

}  // namespace

int render_pdf(const ReportDoc& doc, QIODevice* out) {
    // A first pass counts the pages without drawing; the page number is
    // drawn at a fixed place, so the second lays the pages out the same way.
    QBuffer scratch;
    scratch.open(QIODevice::WriteOnly);
    const int pages = render_pass(doc, &scratch, 0);
    return render_pass(doc, out, std::max(pages, 1));
}

int write_pdf(const ReportDoc& doc, const QString& path) {
    // Laid out in memory, then written as every export is: private, whole
    // or not at all.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const int pages = render_pdf(doc, &buffer);
    buffer.close();
    try {
        write_file_atomically(
            std::filesystem::path(path.toStdU16String()),
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    } catch (const WriteError& e) {
        throw PdfWriteError(e.what());
    }
    return pages;
}

}  // namespace rr
