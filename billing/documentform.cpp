/*
 * Gives the billing documents their common frame: a read-only transaction, the settings row, an A4
 * report, and helpers that place texts and format row values. A document designs its heading once
 * on the title band; before each printing it calls openConfig, then applyPixelMargins if it wants
 * the stored margins, then the heading's fill. The transaction started by openConfig stays open
 * while the report reads its data and is committed after printing. Headings keep pointers to
 * elements of their band, so they are usable only after design and while that band exists.
 */
#include "billing/documentform.h"

#include "core/datamod.h"
#include "platform/report/pagesetup.h"
#include "platform/ui/dates.h"

#include <QDate>
#include "platform/ui/dialogs.h"

namespace billing
{

DocumentForm::DocumentForm(db::Connection& connection) : transaction(connection), config(connection, &transaction)
{
    transaction.setReadOnly(true);
    config.setSQL(QStringLiteral("select * from CONFIG"));
    QuickRep1.page.paper = report::Paper::A4;
    // A document whose data has no rows still prints its heading and fixed texts.
    QuickRep1.printIfEmpty = true;
    QuickRep1.afterPrint = [this] {
        // The check covers a printing in which the transaction was never started.
        if (transaction.active())
            transaction.commit();
    };
}

DocumentForm::~DocumentForm() = default;

void DocumentForm::openConfig()
{
    // Emptied before the read, so that an error leaves no heading from the last printing behind.
    heading_ = PracticeHeader();
    transaction.ensureStarted();
    // Closed and opened again at each printing, so that settings changed in the meantime are
    // picked up.
    config.close();
    config.open();
    heading_ = PracticeHeader::fromDataset(config);
    // A missing settings row is only reported; the document carries on with an empty heading.
    if (!heading_.found())
        ui::dialogs().info(PracticeHeader::missingText());
}

void DocumentForm::applyPixelMargins()
{
    QMarginsF& margins = QuickRep1.page.margins;
    // Half an inch on every side, kept wherever the settings have a null. Starting from it each
    // time also drops the margins of an earlier printing.
    margins = QMarginsF(12.7, 12.7, 12.7, 12.7);
    const auto pixels = [this](const char* column, auto set) {
        // Only null means "not set": a stored 0 is taken as a margin.
        const QVariant value = heading_.value(QLatin1String(column));
        if (!value.isNull())
            set(report::fromDesignPixels(value.toDouble()));
    };
    pixels("TOPMARGIN", [&](double mm) { margins.setTop(mm); });
    pixels("BOTTOMMARGIN", [&](double mm) { margins.setBottom(mm); });
    pixels("LEFTMARGIN", [&](double mm) { margins.setLeft(mm); });
    pixels("RIGHTMARGIN", [&](double mm) { margins.setRight(mm); });
}

report::Document DocumentForm::Prepare()
{
    return QuickRep1.prepare();
}

bool DocumentForm::Preview(QWidget* parent)
{
    // When ready() refuses, nothing is shown and the result is false.
    return ready() && report::show(QuickRep1, report::Destination::Screen, parent);
}

bool DocumentForm::Print()
{
    return ready() && report::show(QuickRep1, report::Destination::Printer);
}

void InvoiceHeading::design(report::Band& band, bool withNumberLine)
{
    // The height before any shift, which fill needs to undo the last one. The band must have its
    // final height by now, and at least 96 mm to hold the title box, which runs from 87 to 96.
    designHeight = band.height;
    practiceName = &documentText(band, QRectF(0, 0, kDocumentWidth, 10), documentFont(16, true), Qt::AlignHCenter);
    practiceNotes =
        &documentText(band, QRectF(0, 11, kDocumentWidth, 5), documentFont(9, false, true), Qt::AlignHCenter);
    practiceAddress = &documentText(band, QRectF(114.6, 18, 70, 36), documentFont(9), Qt::AlignRight);
    practiceAddress->wordWrap = true;
    billTo = &documentText(band, QRectF(0, 30, 95, 30), documentFont(10));
    billTo->wordWrap = true;
    dateLine = &documentText(band, QRectF(0, 64, 120, 5), documentFont(9));
    if (withNumberLine)
        numberLine = &documentText(band, QRectF(0, 69, 120, 5), documentFont(9));
    // Without a number line the account line moves up into its place, from 74 to 69, and
    // numberLine is not assigned.
    accountLine = &documentText(band, QRectF(0, withNumberLine ? 74 : 69, 120, 5), documentFont(9));
    invoiceTitle = &documentText(band, QRectF(0, 80, kDocumentWidth, 6), documentFont(11, true), Qt::AlignHCenter);
    band.addShape(QRectF(0, 87, kDocumentWidth, 9));
    title = &documentText(band, QRectF(0, 87, kDocumentWidth, 9), documentFont(12, true),
                          Qt::AlignHCenter | Qt::AlignVCenter);
}

void InvoiceHeading::fill(report::Band& band, const PracticeHeader& heading, const QString& flagColumn,
                          bool keepAddress, PracticeHeader::Address addressForm)
{
    // Takes back the shift of the previous printing. A band designed 100 high and now 130 moves up
    // by 30; without this each printing on headed paper would start lower than the last.
    band.shiftDown(-(band.height - designHeight));
    const bool headed = heading.headedPaper(flagColumn);
    // The top of the name is read after the shift back, so the distance is worked out from the
    // designed position.
    if (headed)
        band.shiftDown(heading.headedPaperShift(practiceName->rect.top(), true, flagColumn));
    // On headed paper the name is blank in either case; keepAddress only saves the notes and the
    // address.
    const bool shown = !headed || keepAddress;
    practiceName->text = headed ? QString() : heading.text(QStringLiteral("PRACNAME"));
    practiceName->frame = report::FrameNone;
    heading.styleName(*practiceName, shown);
    practiceNotes->text = shown ? heading.text(QStringLiteral("PRACNOTES")) : QString();
    practiceAddress->visible = shown;
    practiceAddress->setLines(heading.addressLines(addressForm));
    invoiceTitle->text = heading.text(QStringLiteral("INVOICETIT"));
}

void ReportHeading::design(report::Band& band, const QString& titleText)
{
    designHeight = band.height;
    practiceName = &documentText(band, QRectF(0, 0, 110, 9), documentFont(16, true));
    title = &documentText(band, QRectF(0, 10, 110, 7), documentFont(12, true));
    title->text = titleText;
    printDate = &documentText(band, QRectF(0, 17, 110, 5), documentFont(9));
    practiceAddress = &documentText(band, QRectF(114.6, 0, 70, 5), documentFont(9), Qt::AlignRight);
    // Designed one line high; it grows with the number of address lines.
    practiceAddress->stretch = true;
}

void ReportHeading::fill(report::Band& band, const PracticeHeader& heading, PracticeHeader::Address addressForm)
{
    // As in InvoiceHeading::fill, the last shift is undone first so that shifts do not add up.
    band.shiftDown(-(band.height - designHeight));
    const bool headed = heading.headedPaper();
    if (headed)
        band.shiftDown(heading.headedPaperShift());
    practiceName->text = headed ? QString() : heading.text(QStringLiteral("PRACNAME"));
    heading.styleName(*practiceName, !headed);
    practiceAddress->setLines(headed ? QStringList() : heading.addressLines(addressForm));
    printDate->text = ui::formatDate(QDate::currentDate());
}

// Copies every row into memory, so the rows can be used after the query is closed or has moved on.
std::vector<report::Row> readRows(db::Query& query)
{
    report::QueryDataSource source(query);
    source.start();
    std::vector<report::Row> rows;
    for (report::Row row; source.next(row);)
        rows.push_back(std::move(row));
    return rows;
}

std::function<QString(const report::Row&)> textOf(const char* column)
{
    // Captures the pointer and not the characters: the column name must outlive the report, as a
    // string literal does. The same holds for moneyOf and dateOf.
    return [column](const report::Row& row) { return row.text(QLatin1String(column)); };
}

std::function<QString(const report::Row&)> moneyOf(const char* column)
{
    return [column](const report::Row& row) { return Money::fromVariant(row.value(QLatin1String(column))).toString(); };
}

std::function<QString(const report::Row&)> dateOf(const char* column)
{
    return [column](const report::Row& row) { return ui::formatDate(row.value(QLatin1String(column)).toDate()); };
}

void addColumns(report::Band& header, double top, report::Band& line, const std::vector<ReportColumn>& columns,
                const QStringList& stretching)
{
    for (const ReportColumn& column : columns) {
        documentText(header, QRectF(column.left, top, column.width, 5), documentFont(9, true), column.alignment).text =
            column.heading;
        // The heading and the value share left edge, width and alignment, which keeps them in
        // line. Stretching columns are found by heading text, so the list must spell it exactly as
        // the column does.
        documentText(line, QRectF(column.left, 0, column.width, 5), column.value, documentFont(9), column.alignment)
            .stretch = stretching.contains(column.heading);
    }
}

QStringList presentLines(const report::Row& row, std::initializer_list<const char*> columns)
{
    QStringList lines;
    for (const char* column : columns) {
        const QString text = row.text(QLatin1String(column));
        // Trimming serves only the test for blanks; the line is kept with its own spaces.
        if (!text.trimmed().isEmpty())
            lines << text;
    }
    return lines;
}

QString presentWords(const report::Row& row, std::initializer_list<const char*> columns)
{
    QStringList words = presentLines(row, columns);
    for (QString& word : words)
        word = word.trimmed();
    return words.join(QLatin1Char(' '));
}

QString initialledName(const report::Row& client)
{
    const QString first = client.text(QStringLiteral("FIRST")).trimmed();
    QStringList words;
    // "Ms", "Anna" and "Lee" give "Ms A. Lee". With no first name the full stop goes too, giving
    // "Ms Lee".
    for (const QString& word : {client.text(QStringLiteral("TITLE")).trimmed(),
                                first.isEmpty() ? QString() : first.left(1) + QLatin1Char('.'),
                                client.text(QStringLiteral("SURNAME")).trimmed()}) {
        if (!word.isEmpty())
            words << word;
    }
    return words.join(QLatin1Char(' '));
}

db::Connection& practiceConnection()
{
    // Needs the data module to exist, so it must not be called before that is created at start-up.
    return DataModule2->IBDatabase1;
}

QFont documentFont(int size, bool bold, bool italic)
{
    QFont font(QStringLiteral("Arial"), size);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

report::TextElement& documentText(report::Band& band, const QRectF& rect, const QFont& font, Qt::Alignment alignment)
{
    // The band keeps the element; the reference lets the caller set its text, stretch or wrapping
    // afterwards.
    report::TextElement& element = band.addText(rect, QString());
    element.font = font;
    element.alignment = alignment;
    return element;
}

report::TextElement& documentText(report::Band& band, const QRectF& rect,
                                  std::function<QString(const report::Row&)> value, const QFont& font,
                                  Qt::Alignment alignment)
{
    report::TextElement& element = documentText(band, rect, font, alignment);
    // The function is kept for printing time, so whatever it captures must still exist then.
    element.value = std::move(value);
    return element;
}

}  // namespace billing
