#pragma once

// Printing a word-processor document through the report layer: the body cut
// into pages between the margins, the header and footer on the pages the
// document names with their page-number fields filled in for each page.
//
//     report::Document pages = docprint::layOut(letter, "Kestrix Letter");
//     report::preview(pages);        // or report::print(pages), report::writePdf(pages, path)
//     report::print(docprint::onlyPages(pages, docprint::parsePageList("1,3-5", pages.pageCount())));

#include "platform/report/document.h"

#include <QList>
#include <QString>

namespace rtf {
class Document;
}

namespace docprint {

// The document laid out in pages; `title` names the print job and PDF.
report::Document layOut(const rtf::Document& document, const QString& title);

// The pages to print from a list such as "1,3-5": 1-based numbers in order,
// each once, within 1..pageCount. Empty when the text holds none.
QList<int> parsePageList(const QString& text, int pageCount);

// A copy of the laid-out document holding only the given pages (1-based).
report::Document onlyPages(const report::Document& document, const QList<int>& pages);

}  // namespace docprint
