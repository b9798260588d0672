#pragma once

// Where a laid-out document goes: the preview window, a printer, a PDF file.
//
//     report::Document document = myReport.prepare();
//     report::preview(document);                 // "Kestrix Print Preview"
//     report::print(document);                   // the default printer
//
// or in one step, with the layout's errors and warnings shown to the user:
//
//     report::show(myReport, report::Destination::Screen);

#include "platform/report/document.h"

#include <QString>

#include <functional>
#include <stdexcept>

class QPrinter;
class QWidget;

namespace report {

class Report;

// A document that could not be printed or written; what() is the text for
// the user.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

enum class Destination { Screen, Printer };

// Shows the document in the preview window, modally (through ui::execModal),
// with its warnings first.
void preview(Document document, QWidget* parent = nullptr);

// Prints the document on the printer named (the default printer when none
// is named), with its warnings first. A missing or failing printer is
// explained in a message box; answers whether the document was printed.
bool print(const Document& document, const QString& printerName = {});

// Prints pages `from` to `to` (1-based, 0 for all) on a printer that is set
// up; throws Error when the printer fails.
void printOn(const Document& document, QPrinter& printer, int from = 0, int to = 0);

// Writes the document as a PDF file: to a temporary name beside it, renamed
// once complete, so a failure leaves any earlier file as it was. Throws Error.
void writePdf(const Document& document, const QString& path);

// Lays the report out and previews or prints it. An error while laying out
// (a database error reading the rows) is shown in an information box and
// nothing is shown or printed; answers whether it was shown or printed.
bool show(Report& report, Destination destination, QWidget* parent = nullptr);

// Test seam: while a handler is installed, print() hands each document and
// the printer name to it instead of printing; a handler that throws Error
// stands for a failing printer. Returns the one it replaces.
using PrintHandler = std::function<void(const Document& document, const QString& printerName)>;
PrintHandler setPrintHandler(PrintHandler handler);

}  // namespace report
