/*
 * Shows one practitioner at a time beside a grid of that practitioner's dues. The window holds
 * little state of its own: side bar and grid are bound to the queries in Data, which rereads the
 * dues when the practitioner changes. Pay and Unpay pass the keys of the highlighted rows to
 * Data.markPaid, and Print turns the grid into a report with its own header and footer. Edits in
 * the window are committed by Post, before a pay or unpay run, or on closing.
 */
#include "accounts/practitionerpayments.h"

#include "accounts/gridcolumnorder.h"
#include "billing/gridcolumns.h"
#include "core/common.h"
#include "core/datamod.h"
#include "core/main.h"
#include "platform/db/fieldbindings.h"
#include "platform/db/navigator.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/gridprint.h"
#include "platform/report/elements.h"
#include "platform/report/output.h"
#include "platform/report/report.h"
#include "platform/settings/settings.h"
#include "platform/ui/dates.h"

#include <QApplication>
#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The grid's columns, field and caption, in order, and their widths in pixels.
const accounts::GridColumns DueColumns = {
    {"DATEPAID", "Date Paid"}, {"AMOUNTPAID", "Amount Paid"},  {"PTOC", "Paid to practitioner"},
    {"NAME", "Health company"}, {"DAT_", "Event date"},        {"METHODPAY", "Method"},
    {"physiopercentage", "Practitioner amount %"},             {"LINE", "Event"},
    {"ACCNUMBER", "Account"},  {"FIRST", "First"},             {"SURNAME", "Surname"}};
const std::pair<const char*, int> DueWidths[] = {
    {"DATEPAID", 80}, {"AMOUNTPAID", 80}, {"PTOC", 80},      {"NAME", 110},    {"DAT_", 80},     {"METHODPAY", 90},
    {"physiopercentage", 95}, {"LINE", 160}, {"ACCNUMBER", 60}, {"FIRST", 90}, {"SURNAME", 100}};

// The practitioner's details, caption and field.
const std::pair<const char*, const char*> DetailRows[] = {
    {"Title", "TITLE"},        {"First", "FIRST"},           {"Surname", "SURNAME"},   {"Address 1", "ADD1"},
    {"Address 2", "ADD2"},     {"Address 3", "ADD3"},        {"Address 4", "ADD4"},    {"Post code", "POSTCODE"},
    {"Tel 1", "TEL1"},         {"Tel 2", "TEL2"},            {"Qualification", "QUALIFICAT"},
    {"ID Code", "IDCODE"},     {"Percentage", "PERCENTAGE"}, {"Email", "EMAIL"},      {"Notes", "NOTES"}};

}  // namespace

// Data is built first because the widgets are bound to its queries. It is opened last, so that the
// grid's handler is already in place when the first dues arrive. A failure to open is shown and
// the window is still built.
TfrmPractitionerPayments::TfrmPractitionerPayments(QWidget* parent)
    : QDialog(parent), Data(DataModule2->IBDatabase1)
{
    setupUi();
    if (mainform && mainform->HelpRouter1)
        mainform->HelpRouter1->attach(this, QStringLiteral("Paying_Your_Practitioners.htm"));
    try {
        Data.open();
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

TfrmPractitionerPayments::~TfrmPractitionerPayments() = default;

void TfrmPractitionerPayments::setupUi()
{
    setWindowTitle(QStringLiteral("Practitioner Payments"));
    resize(1100, 640);
    auto* bar = new QToolBar;
    PayAction = bar->addAction(QStringLiteral("Pay"), this, &TfrmPractitionerPayments::PayClick);
    PayAction->setToolTip(QStringLiteral("Pay highlighted payments to selected practitioner"));
    UnpayAction = bar->addAction(QStringLiteral("Unpay"), this, &TfrmPractitionerPayments::UnpayClick);
    UnpayAction->setToolTip(QStringLiteral("Unpay highlighted payments to practitioner"));
    ToggleSideBarAction = bar->addAction(QStringLiteral("Details"), this, &TfrmPractitionerPayments::ToggleSideBarClick);
    ToggleSideBarAction->setToolTip(QStringLiteral("Toggle practitioner details side bar"));
    CustomizeAction = bar->addAction(QStringLiteral("Columns"), this, &TfrmPractitionerPayments::CustomizeColumnsClick);
    CustomizeAction->setToolTip(QStringLiteral("Customize grid columns"));
    PrintAction = bar->addAction(QStringLiteral("Print"), this, &TfrmPractitionerPayments::PrintClick);
    PrintAction->setToolTip(QStringLiteral("Print the practitioner's payment record"));
    bar->addAction(QStringLiteral("Close"), this, &QDialog::reject);

    // Must come before the body is put together, as it creates the PaymentsGrid that is added
    // there.
    setupGrid();
    auto* body = new QHBoxLayout;
    body->addWidget(sideBar());
    body->addWidget(PaymentsGrid, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(bar);
    layout->addLayout(body, 1);
}

// Makes one bound line edit per entry of DetailRows, with a taller text box for NOTES, and puts
// the navigator above them.
QWidget* TfrmPractitionerPayments::sideBar()
{
    SideBar = new QWidget;
    SideBar->setFixedWidth(260);
    auto* form = new QFormLayout;
    for (const auto& [caption, field] : DetailRows) {
        if (QLatin1String(field) == QLatin1String("NOTES")) {
            auto* notes = new QPlainTextEdit;
            notes->setMaximumHeight(80);
            db::bindField(&Data.getphysios, QLatin1String(field), notes);
            form->addRow(QLatin1String(caption), notes);
            continue;
        }
        // For PERCENTAGE the textEdited signal is used, which Qt sends only for the user's typing.
        // Moving to another practitioner sets the text from the program and so does not read the
        // dues a second time.
        auto* edit = new QLineEdit;
        edit->setObjectName(QLatin1String(field));
        db::bindField(&Data.getphysios, QLatin1String(field), edit);
        form->addRow(QLatin1String(caption), edit);
        // The shares are worked out at the rate shown.
        if (QLatin1String(field) == QLatin1String("PERCENTAGE"))
            connect(edit, &QLineEdit::textEdited, this, [this] { Data.showDues(); });
    }
    PractitionerNavigator = new db::Navigator;
    PractitionerNavigator->setDataset(&Data.getphysios);
    using B = db::NavigatorButton;
    // These buttons move between practitioners and post or cancel an edit; adding and deleting are
    // not offered.
    PractitionerNavigator->setVisibleButtons({B::First, B::Prior, B::Next, B::Last, B::Post, B::Cancel});
    // Post alone would leave the change in the open transaction, so saveDetails then commits it
    // and reads the practitioners again.
    PractitionerNavigator->afterClick = [this](db::Navigator&, db::NavigatorButton button) {
        if (button == db::NavigatorButton::Post)
            Data.saveDetails();
    };
    auto* layout = new QVBoxLayout(SideBar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PractitionerNavigator);
    layout->addLayout(form);
    layout->addStretch();
    return SideBar;
}

// Sets up the grid once; the column order and the read-only flags wait for the handler below,
// because they need the fields of an opened query.
void TfrmPractitionerPayments::setupGrid()
{
    PaymentsGrid = new grid::DataGrid;
    PaymentsGrid->setObjectName(QStringLiteral("PaymentsGrid"));
    PaymentsGrid->setDataset(&Data.gettreatments);
    PaymentsGrid->setMultiSelect(true);
    // selectedKeys gives values of this field, and markPaid uses them as the :prac of its
    // statements, which look up PRACPAYMENT. The two must stay the same column.
    PaymentsGrid->setKeyField(QStringLiteral("PRACPAYMENT"));
    PaymentsGrid->setEditable(true);
    PaymentsGrid->setYesNoColumn(QStringLiteral("PTOC"));
    for (const auto& [field, width] : DueWidths)
        PaymentsGrid->setColumnWidth(QLatin1String(field), width);
    PaymentsGrid->setSummary(QStringLiteral("DATEPAID"), grid::SummaryKind::Count, QStringLiteral("Count is 0"));
    PaymentsGrid->setSummary(QStringLiteral("AMOUNTPAID"), grid::SummaryKind::Sum, QStringLiteral("Sum is 0.00"));
    PaymentsGrid->setSummary(QStringLiteral("physiopercentage"), grid::SummaryKind::Sum, QStringLiteral("Sum is 0.00"));
    UsePlainRowColours(*PaymentsGrid);
    // Runs at every opening of the dues, so also on each change of practitioner. It is added
    // beside the afterOpen handler that Data set in its constructor, which marks the money
    // columns. userLayout_ is read when the handler runs, by which time the lines below have set
    // it.
    Data.gettreatments.afterOpen.add(this, [this](db::Query& dues) {
        accounts::showColumnsInOrder(*PaymentsGrid, DueColumns, userLayout_);
        for (int i = 0; i < dues.fieldCount(); ++i) {
            const QString name = dues.fieldAt(i).name();
            // These are the same two columns that the update statement of the dues writes back.
            // Another column opened for editing here would also have to be added there. The
            // comparison ignores case because the field names come in both cases.
            const bool editable = name.compare(QLatin1String("PTOC"), Qt::CaseInsensitive) == 0 ||
                                  name.compare(QLatin1String("DATEPAID"), Qt::CaseInsensitive) == 0;
            PaymentsGrid->setColumnReadOnly(name, !editable);
        }
    });
    const settings::UserSettings layoutKey = settings::UserSettings().subKey(QStringLiteral("practitionerpayments"));
    // True when a layout is already stored under the key; showColumnsInOrder is told of it at each
    // opening.
    userLayout_ = grid::readLayout(layoutKey).has_value();
    PaymentsGrid->setLayoutKey(layoutKey);
    PaymentsGrid->restoreLayout();
}

// With nothing highlighted no due is marked, but pending edits are still committed and the
// practitioners read again.
void TfrmPractitionerPayments::PayClick()
{
    Data.markPaid(PaymentsGrid->selectedKeys(), true);
}

// Also clears the date paid, so paying the due again later gives it that later day.
void TfrmPractitionerPayments::UnpayClick()
{
    Data.markPaid(PaymentsGrid->selectedKeys(), false);
}

void TfrmPractitionerPayments::ToggleSideBarClick()
{
    // isHidden tells whether the side bar itself was hidden, whereas isVisible would also be false
    // while the window is not on screen.
    SideBar->setVisible(SideBar->isHidden());
}

void TfrmPractitionerPayments::CustomizeColumnsClick()
{
    PaymentsGrid->toggleColumnChooser();
}

// The grid becomes a report first, then its page header and footer are filled in. The header's
// three texts each take a third of the body width: on a body 270 wide they start at 0, 90 and 180.
void TfrmPractitionerPayments::PrintClick()
{
    grid::GridPrintSetup setup;
    setup.page.orientation = QPageLayout::Landscape;
    setup.page.margins = QMarginsF(12.7, 25, 12.7, 25);
    setup.shrinkToPageWidth = true;
    setup.title = QStringLiteral("Practitioner Payment Record");
    const std::unique_ptr<report::Report> printout = grid::gridReport(*PaymentsGrid, setup);
    const double width = setup.page.bodyWidth();
    const db::Query& practitioner = Data.getphysios;
    // Gives empty text when the practitioners are not open or there is no current row, so that the
    // record can still be laid out without a name.
    const auto value = [&](const char* field) {
        return practitioner.isOpen() && practitioner.currentRow() >= 0
                   ? practitioner.field(QLatin1String(field)).asString().trimmed()
                   : QString();
    };
    QStringList name;
    // Empty parts are left out so that no double spaces appear: "Dr", nothing and "Lee" give "Dr
    // Lee".
    for (const char* field : {"TITLE", "FIRST", "SURNAME"}) {
        if (!value(field).isEmpty())
            name << value(field);
    }
    report::Band& header = printout->pageHeader();
    header.height = 8;
    header.addText(QRectF(0, 0, width / 3, 5), name.join(QLatin1Char(' ')));
    header.addText(QRectF(width / 3, 0, width / 3, 5), QStringLiteral("Practitioner Payment Record")).alignment =
        Qt::AlignHCenter;
    header.addText(QRectF(2 * width / 3, 0, width / 3, 5),
                   QStringLiteral("Payment @ ") + QString::number(value("PERCENTAGE").toInt()) + QLatin1Char('%'))
        .alignment = Qt::AlignRight;
    report::Band& footer = printout->pageFooter();
    footer.height = 14;
    footer.addText(QRectF(0, 0, width / 2, 5), QStringLiteral("Received by ...................................."));
    footer.addText(QRectF(0, 9, width / 2, 5), QStringLiteral("Date ...................................."));
    footer.addText(QRectF(width / 3, 0, width / 3, 5),
                   ui::formatDate(QDate::currentDate()) + QLatin1Char(' ') +
                       QLocale().toString(QTime::currentTime(), QLocale::ShortFormat))
        .alignment = Qt::AlignHCenter;
    footer.addText(QRectF(2 * width / 3, 0, width / 3, 5),
                   QStringLiteral("Page ") + report::kPageNumber + QStringLiteral(" of ") + report::kPageCount)
        .alignment = Qt::AlignRight;
    report::show(*printout, report::Destination::Screen, this);
}

// QDialog sends accept, reject and the window's close button through here, so this is the one
// place that has to commit before closing. Only the browsing transaction is dealt with, because
// markPaid ends its own before it returns.
void TfrmPractitionerPayments::done(int result)
{
    try {
        if (Data.IBTransaction1.active())
            Data.IBTransaction1.commit();
    } catch (const db::Abort&) {
        // Abort means the user has already been told, as refusedEdit shows its message before
        // throwing it. Returning without QDialog::done keeps the window open, so the edit can be
        // corrected.
        return;
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
        return;
    }
    QDialog::done(result);
}
