// The headless `export` subcommand: the PDF reports and the CSV files that
// the tabs would export for the given filter values.
#pragma once

#include <functional>
#include <string>

#include "cli/cli.h"

namespace rr {

struct ReportDoc;

// Writes a document as PDF to the file, or throws std::runtime_error with the
// reason: drawn by the PDF layer, which this layer cannot link.
using PdfWriter = std::function<void(const ReportDoc& doc, const std::string& file)>;

Subcommand export_command(PdfWriter write_pdf);

}  // namespace rr
