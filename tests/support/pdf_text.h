// The text of a PDF as pdftotext reads it (poppler-utils), page by page.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace rr::test {

inline std::string shell_quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline std::string command_output(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// page 0: the whole document; -raw keeps the order of drawing: row by row, cell by cell.
inline std::string pdf_text(const std::filesystem::path& pdf, int page = 0) {
    std::string range =
        page > 0 ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : std::string();
    return command_output("pdftotext -raw -enc UTF-8" + range + " " + shell_quoted(pdf.string()) +
                          " - 2>/dev/null");
}

inline int pdf_pages(const std::filesystem::path& pdf) {
    const std::string info =
        command_output("pdfinfo " + shell_quoted(pdf.string()) + " 2>/dev/null");
    const auto at = info.find("Pages:");
    return at == std::string::npos ? 0 : std::stoi(info.substr(at + 6));
}

}  // namespace rr::test
