/*
 * Prints a one-client information sheet from a single joined query. The small factories at the top
 * turn column names into functions that are run per row at print time, and design() stacks them
 * line by line with addLine. The caller must set SheetAccount before previewing, because
 * beforePrint binds it just before opening IBQuery1. Opening and closing that query also start and
 * commit the read-only transaction, through its own hooks.
 */
#include "clients/patientsheet.h"

#include "billing/documentform.h"
#include "core/datamod.h"
#include "platform/report/output.h"
#include "platform/ui/dates.h"

#include <QDateTime>

namespace {

using report::Row;
using Value = std::function<QString(const Row&)>;

// Value column and caption share the 180 width used by the titles and rules: values start at 50
// and run 130, leaving a gap of 5 after the 45-wide caption.
constexpr double CaptionWidth = 45;
constexpr double ValueLeft = 50;
constexpr double ValueWidth = 130;
constexpr double LineHeight = 6;

// Name parts joined by blanks, each as stored (a missing part leaves its blank).
Value joined(std::initializer_list<const char*> columns)
{
    // The names are copied because the initializer list is gone by the time the returned function
    // runs.
    QStringList names;
    for (const char* column : columns)
        names << QLatin1String(column);
    return [names](const Row& row) {
        QStringList parts;
        for (const QString& name : names)
            parts << row.text(name);
        return parts.join(QLatin1Char(' '));
    };
}

Value column(const char* name)
{
    const QString column = QLatin1String(name);
    return [column](const Row& row) { return row.text(column); };
}

// A null column gives an invalid QDate, which goes to ui::formatDate as it is.
Value date(const char* name)
{
    const QString column = QLatin1String(name);
    return [column](const Row& row) { return ui::formatDate(row.value(column).toDate()); };
}

// A caption and its value on one line at `top`; answers the next line's top.
double addLine(report::Band& band, double top, const char* caption, Value value, double height = LineHeight)
{
    // The caption keeps the single line height even beside a taller value, so it stands level with
    // the value's first line.
    billing::documentText(band, QRectF(0, top, CaptionWidth, LineHeight), billing::documentFont(10, true)).text =
        QLatin1String(caption);
    report::TextElement& text =
        billing::documentText(band, QRectF(ValueLeft, top, ValueWidth, height), std::move(value), billing::documentFont(10));
    text.wordWrap = true;
    // Positions are fixed here at design time, so a value needing several lines must have its
    // height reserved by the caller.
    return top + height;
}

}  // namespace

TfrmPatientSheet::TfrmPatientSheet(db::Connection& connection)
    : IBTransaction1(connection), IBQuery1(connection, &IBTransaction1)
{
    IBTransaction1.setReadOnly(true);
    // Left joins keep the client's row when a GP, practitioner, company or other link is missing;
    // those names are then null. The aliases keep apart the first names and surnames that several
    // tables share, and design() reads the columns by these aliases. Only healthco.name has none
    // and is read as NAME.
    IBQuery1.setSQL(QStringLiteral(
        "select patper.*, gp.title as gptitle, gp.first as GPFIRST, GP.surname as gpsurname, "
        "physio.first as phyfirst, physio.surname as physurname, healthco.name, group_.name as groupname, "
        "contracts.name as contractname, cons.title as constitle, cons.first as consfirst, cons.surname as conssurname "
        "from patper "
        "left join gp on gp.docnumber = patper.docnumber "
        "left join physio on physio.phynumber = patper.phynumber "
        "left join healthco on healthco.comnumber = patper.comnumber "
        "left join contracts on contracts.contractnum = patper.contractnum "
        "left join cons on cons.consnumber = patper.consnumber "
        "left join group_ on group_.accnumber = patper.groupaccnu "
        "where patper.accnumber = :account"));
    IBQuery1.beforeOpen = [this](db::Query&) { IBTransaction1.ensureStarted(); };
    // Committing on close means each opening of the query gets a transaction of its own, so a
    // reprint sees the client as stored by then.
    IBQuery1.afterClose = [this](db::Query&) {
        if (IBTransaction1.active())
            IBTransaction1.commit();
    };
    QuickRep1.title = QStringLiteral("Client Information");
    QuickRep1.page.paper = report::Paper::A4;
    QuickRep1.setQuery(IBQuery1);
    // SheetAccount is read here and not in the constructor, since the opener sets it afterwards.
    // Nothing is caught: a failed open goes on to whoever prepares the sheet.
    QuickRep1.beforePrint = [this] {
        IBQuery1.close();
        IBQuery1.setParam(QStringLiteral("account"), SheetAccount);
        IBQuery1.open();
    };
    QuickRep1.afterPrint = [this] { IBQuery1.close(); };
    design();
}

void TfrmPatientSheet::design()
{
    report::Band& title = QuickRep1.titleBand();
    title.height = 30;
    billing::documentText(title, QRectF(0, 0, 180, 8), billing::documentFont(14, true), Qt::AlignHCenter).text =
        QStringLiteral("Private and Confidential");
    billing::documentText(title, QRectF(0, 10, 180, 8), billing::documentFont(12, true), Qt::AlignHCenter).text =
        QStringLiteral("Client Information");
    billing::documentText(
        title, QRectF(0, 20, 180, 6),
        [](const Row&) { return QStringLiteral("Printed on: ") + QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat); },
        billing::documentFont(9), Qt::AlignRight);

    // Each addLine answers where the next line begins. Name takes 0 to 6, the address 25 for its
    // five possible lines, to 31, and five single lines follow to 61. The rule lies at 63 and the
    // medical heading at 65.
    report::Band& detail = QuickRep1.detail();
    double top = addLine(detail, 0, "Name", joined({"TITLE", "FIRST", "SURNAME"}));
    top = addLine(detail, top, "Address",
                  [](const Row& row) {
                      return billing::presentLines(row, {"ADD1", "ADD2", "ADD3", "ADD4", "POSTCODE"}).join(QLatin1Char('\n'));
                  },
                  5 * 5);
    top = addLine(detail, top, "Tel 1:", column("TEL1"));
    top = addLine(detail, top, "Tel 2:", column("TEL2"));
    top = addLine(detail, top, "Practitioner", joined({"PHYFIRST", "PHYSURNAME"}));
    top = addLine(detail, top, "Reg. Date", date("REG"));
    top = addLine(detail, top, "DOB", date("DOB"));
    detail.addRule(top + 2, 0, 180);
    top += 4;
    billing::documentText(detail, QRectF(0, top, 180, 7), billing::documentFont(11, true)).text =
        QStringLiteral("Medical Information");
    top += 8;
    const std::pair<const char*, Value> medical[] = {
        {"Health Co.", column("NAME")},
        {"Group", column("GROUPNAME")},
        {"Contract", column("CONTRACTNAME")},
        {"Insurance Number", column("HEALTHNUM")},
        {"Group Number", column("GROUPREGNO")},
        {"Gender", column("GENDER")},
        {"Episode", column("EPISODE")},
        {"Pager/Ref/Mobile", column("PAGER")},
        {"Doctor", joined({"GPTITLE", "GPFIRST", "GPSURNAME"})},
        {"Consultant", joined({"CONSFIRST", "CONSSURNAME"})},
        {"Max Insurance Tmnts", column("MAXTREATNUM")},
        {"Referral", column("REFERRAL")},
        {"Email", column("EMAIL")},
    };
    // Thirteen lines of 6 starting at 73 end at 151, which becomes the band's height; a line added
    // to the table moves the end by itself.
    for (const auto& [caption, value] : medical)
        top = addLine(detail, top, caption, value);
    detail.height = top;

    // Printed only for a client who has asked to be billed elsewhere: the
    // flag is "0" for every other client, whose billing columns may still
    // hold an old address.
    report::Band& alternate = detail.addChild();
    alternate.beforePrint = [](const Row& row) { return row.text(QStringLiteral("BILLINGADD")) == QLatin1String("1"); };
    // The heading's 10 plus six lines of 5: the name and up to five address lines.
    alternate.height = 10 + 6 * 5;
    billing::documentText(alternate, QRectF(0, 4, 180, LineHeight), billing::documentFont(10, true)).text =
        QStringLiteral("Alternate Billing Address");
    billing::documentText(
        alternate, QRectF(ValueLeft, 10, ValueWidth, 6 * 5),
        [](const Row& row) {
            // joined() builds its function and is called at once with this row. Its result is
            // always put in the list, so the name line remains even when the name parts are empty.
            return (QStringList{joined({"BILLTITLE", "BILLFIRST", "BILLSURNAM"})(row)} +
                    billing::presentLines(row, {"BILLADD1", "BILLADD2", "BILLADD3", "BILLADD4", "BILLPOSTCD"}))
                .join(QLatin1Char('\n'));
        },
        billing::documentFont(10));
}

bool TfrmPatientSheet::Preview(QWidget* parent) { return report::show(QuickRep1, report::Destination::Screen, parent); }

void PreviewPatientSheet(int account, QWidget* parent)
{
    TfrmPatientSheet sheet(DataModule2->IBDatabase1);
    // Must come before Preview; otherwise the sheet would be looked up for account 0.
    sheet.SheetAccount = account;
    sheet.Preview(parent);
}
