#pragma once

// RTF, HTML and plain text in and out of a word-processor document.
//
// readRtf() takes what it understands of any RTF (character and paragraph
// formats, fonts, colours, tabs, lists, simple tables, the information
// group, one header and footer, the page, pictures, fields) and skips the
// rest; it never fails on damaged or hostile input. writeRtf() writes all of
// it back, so a document read and written keeps everything a window shows.

#include <QByteArray>
#include <QString>

namespace rtf {

class Document;

enum class Format { Auto, Rtf, Html, PlainText };

void readRtf(const QByteArray& data, Document& document);
QByteArray writeRtf(const Document& document);

// The format of a file's bytes: RTF when they start as RTF, HTML when they
// look like HTML, otherwise plain text.
Format detectFormat(const QByteArray& data);
// The format a file is written in by its name: ".htm"/".html" HTML,
// ".txt" plain text, anything else RTF.
Format formatForFileName(const QString& fileName);

// Reads `data` into the document in `format` (Auto: by content).
void readDocument(const QByteArray& data, Document& document, Format format = Format::Auto);
// The document's bytes in `format` (Auto counts as RTF).
QByteArray writeDocument(const Document& document, Format format);

// Loads a file into the document (Auto: by content). On failure the
// document is left as it was and `error` says why.
bool loadFile(const QString& path, Document& document, QString* error = nullptr, Format format = Format::Auto);
// Saves the document (Auto: by the file name) under a temporary name first,
// then over `path`, so a failed save never leaves half a file. On failure
// `error` says why.
bool saveFile(const QString& path, const Document& document, QString* error = nullptr, Format format = Format::Auto);

}  // namespace rtf
