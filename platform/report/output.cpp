/*
 * Takes a laid-out document to the screen, a printer or a PDF file. show() lays a report out and
 * passes the document to preview() or print(), which both show its warnings first; print() then
 * finds the printer and leaves the job to printOn(). printOn() and writePdf() begin a painter on
 * their device, share paintPages() for the pages and throw Error on failure, which print() turns
 * into a message box and a false answer.
 */
#include "platform/report/output.h"

#include "platform/db/error.h"
#include "platform/report/previewwindow.h"
#include "platform/report/report.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>

#include <utility>

namespace report {

namespace {

PrintHandler& handler()
{
    static PrintHandler installed;
    return installed;
}

void showWarnings(const Document& document)
{
    // Works on a copy, since the document is const: a warning left once per row, say 50 times for
    // 50 rows, is shown once.
    QStringList warnings = document.warnings;
    warnings.removeDuplicates();
    if (!warnings.isEmpty())
        ui::dialogs().warning(warnings.join(QLatin1Char('\r')));
}

// Paints pages `from` to `to` (1-based) on a device already begun by `painter`.
void paintPages(const Document& document, QPainter& painter, QPagedPaintDevice& device, int from, int to,
                const QString& failure)
{
    for (int page = from; page <= to; ++page) {
        // Beginning the painter already opened the first page, so a new one is asked for only
        // between pages: 2 to 4 calls newPage() twice and paints indexes 1, 2 and 3.
        if (page > from && !device.newPage())
            throw Error(failure);
        document.paintPage(painter, page - 1);
    }
}

}  // namespace

void preview(Document document, QWidget* parent)
{
    showWarnings(document);
    PreviewWindow window(std::move(document), parent);
    ui::execModal(window);
}

bool print(const Document& document, const QString& printerName)
{
    showWarnings(document);
    // Comes before the search for a printer, so a handler works on a computer that has none.
    if (handler()) {
        // A handler that throws stands for a printer that fails.
        try {
            handler()(document, printerName);
            return true;
        } catch (const Error& e) {
            ui::dialogs().warning(e.message());
            return false;
        }
    }
    const QPrinterInfo info = printerName.isEmpty() ? QPrinterInfo::defaultPrinter()
                                                    : QPrinterInfo::printerInfo(printerName);
    if (info.isNull()) {
        ui::dialogs().warning(printerName.isEmpty()
                                  ? QStringLiteral("No printer is set up on this computer.\r"
                                                   "Preview the document to print it to a PDF file.")
                                  : QStringLiteral("The printer \"%1\" cannot be found.").arg(printerName));
        return false;
    }
    QPrinter printer(info, QPrinter::HighResolution);
    try {
        printOn(document, printer);
        return true;
    } catch (const Error& e) {
        ui::dialogs().warning(e.message());
        return false;
    }
}

void printOn(const Document& document, QPrinter& printer, int from, int to)
{
    if (document.pageCount() == 0)
        return;
    // Zero or less means the first or the last page, and a number past the end is pulled back: 4
    // to 9 of 5 pages becomes 4 to 5.
    from = from > 0 ? std::min(from, document.pageCount()) : 1;
    to = to > 0 ? std::min(to, document.pageCount()) : document.pageCount();
    printer.setFullPage(true);
    printer.setPageLayout(document.setup.pageLayout());
    printer.setDocName(document.title.isEmpty() ? QStringLiteral("Kestrix Print Preview") : document.title);
    const QString where = printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
    const QString failure =
        QStringLiteral("The document could not be printed on %1.\rPlease check the printer and try again.").arg(where);
    QPainter painter;
    if (!painter.begin(&printer))
        throw Error(failure);
    paintPages(document, painter, printer, from, to, failure);
    // Ending the painter hands over the rest of the job, so a failure may show only now.
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        throw Error(failure);
}

void writePdf(const Document& document, const QString& path)
{
    const QString failure = QStringLiteral("The file %1 could not be written.").arg(QFileInfo(path).absoluteFilePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(failure + QLatin1Char('\r') + file.errorString());
    {
        // Writer and painter live in this block so that both are gone, and the PDF complete,
        // before the file is committed.
        QPdfWriter writer(&file);
        writer.setPageLayout(document.setup.pageLayout());
        writer.setTitle(document.title);
        writer.setCreator(QStringLiteral("Kestrix Premium"));
        QPainter painter;
        if (!painter.begin(&writer))
            throw Error(failure);
        if (document.pageCount() > 0)
            paintPages(document, painter, writer, 1, document.pageCount(), failure);
        painter.end();
    }
    // Also fails when an earlier write failed, such as on a full disk; a throw before this point
    // discards the temporary file.
    if (!file.commit())
        throw Error(failure + QLatin1Char('\r') + file.errorString());
}

bool show(Report& report, Destination destination, QWidget* parent)
{
    Document document;
    try {
        document = report.prepare();
    } catch (const db::Abort&) {
        return false;  // the report's own hooks stopped it and said why
    } catch (const std::exception& e) {
        ui::dialogs().info(QString::fromUtf8(e.what()));
        return false;
    }
    if (destination == Destination::Printer)
        return print(document);
    preview(std::move(document), parent);
    return true;
}

PrintHandler setPrintHandler(PrintHandler replacement)
{
    // Hands back the old handler so that a test can restore it; an empty replacement returns
    // print() to real printers.
    return std::exchange(handler(), std::move(replacement));
}

}  // namespace report
