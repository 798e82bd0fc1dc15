// The window's exports: the PDF reports and the CSV files of what the tabs
// show, through the dialog layer. The documents come from the core; here
// only the tabs' current values are read and the files asked for.
#pragma once

#include <QString>
#include <string>

class QWidget;

namespace rr {

class TabHost;

// A save dialog for a PDF: the single type "Documento PDF" and the proposed
// name; a name that does not end with ".pdf" gets it before the question
// about an existing file. Empty when cancelled.
QString save_pdf_dialog(QWidget* parent, const QString& default_name);

// The PDF of one kind from what the tabs of host show now.
void export_pdf_report(TabHost& host, QWidget* parent, const std::string& kind);
// The CSV of a summary table: "pm", "report", anything else the dashboard's.
void export_report(TabHost& host, QWidget* parent, const std::string& kind);
// The city-tax CSV of the Report tab's period.
void export_city_tax_report(TabHost& host, QWidget* parent);

}  // namespace rr
