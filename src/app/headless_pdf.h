// The `export` subcommand's PDF writer.
#pragma once

#include <string>

namespace rr {

struct ReportDoc;

// Throws std::runtime_error with the reason when the file cannot be written.
void write_pdf_headless(const ReportDoc& doc, const std::string& file);

}  // namespace rr
