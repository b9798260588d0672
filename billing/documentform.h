#pragma once

// What the group, contract and GP-contacts documents share: a read-only
// transaction of their own (ended once the document is laid out, so nothing
// stays open while it is shown), the practice's settings row, the report and
// its output.

#include "core/practiceheader.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/report/output.h"
#include "platform/report/report.h"

class QWidget;

namespace billing
{

class DocumentForm
{
public:
    explicit DocumentForm(db::Connection& connection);
    virtual ~DocumentForm();
    DocumentForm(const DocumentForm&) = delete;
    DocumentForm& operator=(const DocumentForm&) = delete;

    db::Transaction transaction;
    db::Query config;  // "select * from CONFIG"
    report::Report QuickRep1;

    // Lays the document out; database errors are shown as they happen and
    // it prints with what could be read.
    report::Document Prepare();
    // On screen, or straight to the default printer; answers whether it was
    // shown or printed.
    bool Preview(QWidget* parent = nullptr);
    bool Print();

protected:
    // Whether there is anything to print; a document that refuses says why.
    virtual bool ready() { return true; }
    // Reads the practice's settings row into heading(); throws db::Error.
    void openConfig();
    // The page's margins from the practice's settings, given in pixels of
    // the 96-dpi design (as these documents were designed): top and bottom,
    // and left and right where the columns exist.
    void applyPixelMargins();
    const PracticeHeader& heading() const { return heading_; }
    QString setting(const char* column) const { return heading_.text(QLatin1String(column)); }

private:
    PracticeHeader heading_;
};

// The heading of an invoice document: the practice's name, notes and
// address, the bill-to block, the date and account lines, the invoice
// title and the boxed title, placed as on the client invoice.
struct InvoiceHeading {
    report::TextElement* practiceName = nullptr;
    report::TextElement* practiceNotes = nullptr;
    report::TextElement* practiceAddress = nullptr;
    report::TextElement* billTo = nullptr;
    report::TextElement* dateLine = nullptr;
    report::TextElement* numberLine = nullptr;  // made only when asked for
    report::TextElement* accountLine = nullptr;
    report::TextElement* invoiceTitle = nullptr;
    report::TextElement* title = nullptr;
    double designHeight = 0;

    // Adds the heading to the document's title band, with a line for the
    // invoice's number between the date and account lines when asked.
    void design(report::Band& band, bool withNumberLine = false);
    // Fills the practice's part and places the heading: on headed paper (the
    // flag column "0") it starts EDITSIZE millimetres down the paper and the
    // practice's name is left off, as are its notes and address unless
    // `keepAddress`; the rule under the name follows INVOICELIN, on headed
    // paper too when `keepAddress`.
    void fill(report::Band& band, const PracticeHeader& heading, const QString& flagColumn, bool keepAddress,
              PracticeHeader::Address addressForm);
};

// The heading of the practice's own reports (aged debtors, statements,
// summaries, reminders): the practice's name, the report's title, the print
// date and, on the right, the practice's address.
struct ReportHeading {
    report::TextElement* practiceName = nullptr;
    report::TextElement* title = nullptr;
    report::TextElement* printDate = nullptr;
    report::TextElement* practiceAddress = nullptr;
    double designHeight = 0;

    // Adds the heading to the top of the title band.
    void design(report::Band& band, const QString& titleText);
    // Fills the practice's part. On headed paper (INVHEADERP "0") the band
    // starts EDITSIZE millimetres down the paper and the name and address,
    // which the paper carries, are left off.
    void fill(report::Band& band, const PracticeHeader& heading, PracticeHeader::Address addressForm);
};

// Every row of a dataset (opened when closed), read once from the first;
// the rows share one set of column names.
std::vector<report::Row> readRows(db::Query& query);

// A column of a listing: its heading, where it prints, and a row's text.
struct ReportColumn {
    QString heading;
    double left = 0, width = 0;
    Qt::Alignment alignment = Qt::AlignLeft;
    std::function<QString(const report::Row&)> value;
};
// The texts of a row's column as they print: as it stands, as money, as a date.
std::function<QString(const report::Row&)> textOf(const char* column);
std::function<QString(const report::Row&)> moneyOf(const char* column);
std::function<QString(const report::Row&)> dateOf(const char* column);
// Adds the columns' headings to `header` (bold) at `top`, and their values
// to `line` at its top, both in Arial 9 and 5 mm high; a column named in
// `stretching` wraps and grows its line.
void addColumns(report::Band& header, double top, report::Band& line, const std::vector<ReportColumn>& columns,
                const QStringList& stretching = {});

// The values of `columns` that are not null or blank, in order (an address
// block: a blank line of the address prints no empty line).
QStringList presentLines(const report::Row& row, std::initializer_list<const char*> columns);
// Those values joined by blanks (a name: title, first name, surname).
QString presentWords(const report::Row& row, std::initializer_list<const char*> columns);

// A client as a letter's reference names them: title, the first name's
// initial with a full stop, and surname ("Ms A. Ash").
QString initialledName(const report::Row& client);

// The practice's connection, which the documents read by default.
db::Connection& practiceConnection();

// Text helpers of the documents' design (Arial, the size, bold, italic).
QFont documentFont(int size, bool bold = false, bool italic = false);
report::TextElement& documentText(report::Band& band, const QRectF& rect, const QFont& font,
                                  Qt::Alignment alignment = Qt::AlignLeft);
report::TextElement& documentText(report::Band& band, const QRectF& rect,
                                  std::function<QString(const report::Row&)> value, const QFont& font,
                                  Qt::Alignment alignment = Qt::AlignLeft);

// The width between the margins of an A4 page with 12.7 mm margins.
constexpr double kDocumentWidth = 184.6;

}  // namespace billing
