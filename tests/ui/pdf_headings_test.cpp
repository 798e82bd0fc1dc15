// A heading is never the last thing of a page: over a table it keeps the
// table's start, over text the text's first line, wherever the page ends.
#include <gtest/gtest.h>

#include <QString>
#include <string>

#include "model/report_docs.h"
#include "reports/pdf/pdf_report.h"
#include "support/pdf_text.h"
#include "support/temp_dir.h"

namespace rr {
namespace {

TEST(PdfHeadings, AHeadingNeverEndsAPageAlone) {
    test::TempDir dir;
    int moved = 0;
    for (int rows = 25; rows <= 55; ++rows)
        for (double gap : {0.0, 6.0, 12.0}) {
            ReportDoc doc;
            doc.kind = "test";
            DocTable t{{"Voce", "Importo"}, {120, 50}, {}, {false, true}};
            for (int i = 0; i < rows; ++i)
                t.rows.push_back({"Riga " + std::to_string(i), "1,00 €"});
            doc.blocks.push_back(std::move(t));
            doc.blocks.push_back(DocSpacer{gap});
            doc.blocks.push_back(DocParagraph{ParagraphStyle::section, "Titolo in fondo"});
            doc.blocks.push_back(DocParagraph{ParagraphStyle::body, "Testo sotto il titolo"});
            doc.blocks.push_back(DocParagraph{ParagraphStyle::section, "Calcolo del netto"});
            doc.blocks.push_back(DocTable{{"Voce", "Importo"}, {120, 50}, {{"Netto", "5,00 €"}}});
            const auto file =
                dir / ("h" + std::to_string(rows) + "_" + std::to_string(int(gap)) + ".pdf");
            write_pdf(doc, QString::fromStdString(file.string()));
            const int pages = test::pdf_pages(file);
            ASSERT_GE(pages, 1);
            for (int p = 1; p <= pages; ++p) {
                const std::string text = test::pdf_text(file, p);
                for (const auto& [heading, under] :
                     {std::pair{"Titolo in fondo", "Testo sotto il titolo"},
                      std::pair{"Calcolo del netto", "Netto 5,00 €"}}) {
                    if (text.find(heading) == std::string::npos) continue;
                    EXPECT_NE(text.find(under), std::string::npos)
                        << rows << " rows, page " << p << ": " << heading << " alone";
                }
            }
            moved += pages > 1;
        }
    EXPECT_GT(moved, 0) << "no case reached a page's end";
}

}  // namespace
}  // namespace rr
