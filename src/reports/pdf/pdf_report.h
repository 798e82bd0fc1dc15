// The PDF writer of the reports: a small flow layout that puts a document's
// blocks (paragraphs, a card strip, tables, spacing) onto A4 pages with the
// same decoration on every page, breaking tables between rows under a
// repeated header.
#pragma once

#include <QColor>
#include <QString>
#include <stdexcept>

#include "model/report_docs.h"

class QIODevice;

namespace rr {

struct PdfTextStyle {
    bool bold = false;
    double size = 8;     // points
    double leading = 9;  // points
    QColor color;
    double space_before = 0;
    double space_after = 0;
    bool centred = false;
};

struct PdfStyles {
    PdfTextStyle title, subtitle, section, cell, header_cell, small, body, letterhead;
};
const PdfStyles& pdf_styles();

// A document that could not be written; what() is the reason.
class PdfWriteError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Lays the document out into out (open for writing). Returns the number of
// pages. Needs a QGuiApplication.
int render_pdf(const ReportDoc& doc, QIODevice* out);

// Writes the document to a temporary file beside path and renames it once
// the whole document is laid out; on failure no file is left and
// PdfWriteError carries the reason.
int write_pdf(const ReportDoc& doc, const QString& path);

}  // namespace rr
