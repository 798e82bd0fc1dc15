// The window's exports: the PDF reports and the CSV files of what a tab
// shows, through the dialog layer. The documents come from the core; the
// asking tab hands over its choices and rows, and here only the file is
// asked for, written and reported.
#pragma once

#include <QString>
#include <string>

#include "model/report_docs.h"

class QWidget;

namespace rr {

class TabContext;

// A save dialog for a PDF: the single type "Documento PDF" and the proposed
// name; a name that does not end with ".pdf" gets it before the question
// about an existing file. Empty when cancelled.
QString save_pdf_dialog(QWidget* parent, const QString& default_name);

// The PDF of a request, from the current data of ctx.
void export_pdf_report(TabContext& ctx, QWidget* parent, const ExportRequest& r);
// The CSV of a summary table: "pm", "report", anything else the dashboard's.
void export_report(QWidget* parent, const std::string& kind, const TextTable& rows);
// The city-tax CSV of a period.
void export_city_tax_report(TabContext& ctx, QWidget* parent, const PeriodFilter& f);

}  // namespace rr
