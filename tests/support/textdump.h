#pragma once

#include <QString>

class QTextDocument;
namespace rtf {
class Document;
}

namespace kxtest {

// Everything a word-processor window shows of a text, one line a paragraph,
// table or run: formats, lists, tables, fields and pictures. Two texts that
// show alike give the same dump.
QString dumpText(const QTextDocument& text);
// The same for a whole document with its page, information and header and footer.
QString dumpDocument(const rtf::Document& document);

}  // namespace kxtest
