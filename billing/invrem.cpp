/*
 * Runs the reminder screen: fetch invoices by days overdue, choose a comment, then send letters to
 * the screen or printer. Three queries share IBTransaction1: comments feeds the panels,
 * invoicelist feeds the grid, and lastcomment follows the grid's current row. The print buttons
 * gather invoice numbers in their own ways and meet in sendReminders, where the billing run calls
 * back for the letter of an invoice. That run is given the database but not this dialog's
 * transaction.
 */
#include "billing/invrem.h"

#include "billing/commentpanels.h"
#include "billing/gridcolumns.h"
#include "billing/invoicecommentreview.h"
#include "billing/patienttreeinvrun.h"
#include "billing/qrinvoice.h"
#include "core/datamod.h"
#include "core/main.h"
#include "platform/grid/datagrid.h"
#include "platform/help/helprouter.h"
#include "platform/ui/modal.h"
#include "platform/ui/dialogs.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

TInvoicereminders::TInvoicereminders(QWidget* parent)
    : QDialog(parent),
      IBTransaction1(DataModule2->IBDatabase1),
      comments(DataModule2->IBDatabase1, &IBTransaction1),
      invoicelist(DataModule2->IBDatabase1, &IBTransaction1),
      lastcomment(DataModule2->IBDatabase1, &IBTransaction1),
      run(DataModule2->IBDatabase1)
{
    comments.setSQL(QStringLiteral("select * from invcom order by invcomnum"));
    comments.setKeepRowKey(QStringLiteral("INVCOMNUM"));
    invoicelist.setSQL(billing::reminderListSql());
    lastcomment.setSQL(QStringLiteral("select descrip from invcom where invcomnum = :comment"));
    // The queries start the shared transaction themselves as they open, so the methods that open
    // them, FetchClick and showLastComment among them, need not do so, even if it has ended in
    // between. A query added to this dialog should join the list.
    for (db::Query* query : {&comments, &invoicelist, &lastcomment})
        query->beforeOpen = [this](db::Query&) { IBTransaction1.ensureStarted(); };
    // Fetch reopens the list, so headings and money formats are applied again after an open. The
    // scroll hook keeps the last comment in step with the current invoice.
    invoicelist.afterOpen = [this](db::Query&) { showColumns(); };
    invoicelist.afterScroll = [this](db::Query&) { showLastComment(); };
    setupUi();
    // Opened after setupUi, when the panels are already attached to the query. A failure only
    // warns: the dialog still comes up, and sendReminders then works without a comment.
    try {
        comments.open();
    } catch (const std::exception& e) {
        ui::dialogs().warning(db::errorText(e));
    }
    if (mainform && mainform->HelpRouter1)
        mainform->HelpRouter1->attach(this, QStringLiteral("Reprint_Invoices.htm"));
}

TInvoicereminders::~TInvoicereminders() = default;

void TInvoicereminders::setupUi()
{
    setWindowTitle(QStringLiteral("Reminders: Cashflow is the key to profit!"));
    resize(1000, 760);
    // Wraps a layout in a titled box; setLayout hands the layout and its widgets to the box, which
    // in turn goes to the dialog's layout at the end.
    const auto step = [](const QString& title, QLayout* content) {
        auto* box = new QGroupBox(title);
        box->setLayout(content);
        return box;
    };
    // Takes a pointer to a member function, so a caption and its handler are tied together in one
    // call and a wrong handler name does not compile.
    const auto button = [this](const QString& caption, void (TInvoicereminders::*slot)()) {
        auto* b = new QPushButton(caption);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };

    // SpinEdit1 holds the lower number of days and SpinEdit2 the upper, so the starting values ask
    // for invoices 0 to 30 days overdue.
    SpinEdit1 = new QSpinBox;
    SpinEdit1->setRange(0, 1000);
    SpinEdit1->setValue(0);
    SpinEdit2 = new QSpinBox;
    SpinEdit2->setRange(1, 1000);
    SpinEdit2->setValue(30);
    auto* fetch = new QHBoxLayout;
    fetch->addWidget(new QLabel(QStringLiteral("Prepare a reminder run of all invoices between")));
    fetch->addWidget(SpinEdit1);
    fetch->addWidget(new QLabel(QStringLiteral("and")));
    fetch->addWidget(SpinEdit2);
    fetch->addWidget(new QLabel(QStringLiteral("days overdue")));
    fetch->addWidget(button(QStringLiteral("Fetch"), &TInvoicereminders::FetchClick));
    fetch->addStretch();

    // The panels work on the comments query itself, so the row chosen here is the row
    // sendReminders reads.
    CommentList = new CommentPanels(comments, 4, QColor(Qt::green));
    CommentList->setMinimumHeight(160);
    EditComment = button(QStringLiteral("Edit"), &TInvoicereminders::EditCommentClick);
    EditComment->setToolTip(QStringLiteral("Edit the invoice comments"));
    LastCommentSent = new QPlainTextEdit;
    LastCommentSent->setReadOnly(true);
    auto* chosen = new QVBoxLayout;
    chosen->addWidget(new QLabel(QStringLiteral("Select the comment to  print on the invoice from the grid below:")));
    auto* commentRow = new QHBoxLayout;
    commentRow->addWidget(CommentList, 2);
    commentRow->addWidget(EditComment, 0, Qt::AlignTop);
    auto* last = new QVBoxLayout;
    last->addWidget(new QLabel(QStringLiteral("Last comment sent:")));
    last->addWidget(LastCommentSent);
    commentRow->addLayout(last, 1);
    chosen->addLayout(commentRow);

    InvoiceGrid = new grid::DataGrid;
    // The key field decides what selectedKeys() returns, and PrintSelectedClick takes those keys
    // as invoice numbers. Changing it would send the wrong numbers to the run.
    InvoiceGrid->setMultiSelect(true);
    InvoiceGrid->setKeyField(QStringLiteral("INVNUMBER"));
    // The dialog can be built without a main window, and plain black on white then stands in for
    // its colours.
    const GridColours colours = mainform ? mainform->gridColours() : GridColours{Qt::white, {}, {}, {}, Qt::black};
    // The two colours are copied into the function, because the local they come from is gone by
    // the time the grid paints. Colours changed in the main window later do not reach a dialog
    // that is already open.
    InvoiceGrid->setRowColours([background = colours.privateRow, text = colours.text](const grid::GridRow& row) {
        // The last matching payer wins.
        QColor colour = text;
        // The tests are separate ifs and not a chain, so a row flagged both ISGROUPINV and
        // ISHEALTHINV ends up green, and ISCONTRACTINV overrides both with blue.
        if (row.value(QStringLiteral("ISGROUPINV")).toString() == QLatin1String("1"))
            colour = Qt::red;
        if (row.value(QStringLiteral("ISHEALTHINV")).toString() == QLatin1String("1"))
            colour = Qt::darkGreen;
        if (row.value(QStringLiteral("ISCONTRACTINV")).toString() == QLatin1String("1"))
            colour = Qt::blue;
        return grid::RowColours{background, colour};
    });
    InvoiceGrid->setDataset(&invoicelist);
    auto* note = new QLabel(QStringLiteral("N.B Group Invoices are shown in red.\n"
                                           "       Health company invoices are shown in green"));

    ToScreen = new QRadioButton(QStringLiteral("Screen"));
    ToPrinter = new QRadioButton(QStringLiteral("Printer"));
    // Screen starts checked, so letters are previewed unless the user turns to Printer. The button
    // group makes the two exclusive, which lets sendReminders test ToPrinter alone.
    ToScreen->setChecked(true);
    auto* destinations = new QButtonGroup(this);
    destinations->addButton(ToScreen);
    destinations->addButton(ToPrinter);
    auto* options = new QGroupBox(QStringLiteral("Print Options"));
    auto* optionsLayout = new QHBoxLayout(options);
    optionsLayout->addWidget(ToScreen);
    optionsLayout->addWidget(ToPrinter);
    auto* print = new QHBoxLayout;
    print->addWidget(options);
    print->addWidget(button(QStringLiteral("Print All"), &TInvoicereminders::PrintAllClick));
    print->addWidget(button(QStringLiteral("Print Selected"), &TInvoicereminders::PrintSelectedClick));
    print->addWidget(button(QStringLiteral("Details"), &TInvoicereminders::DetailsClick));
    print->addStretch();
    auto* close = new QPushButton(QStringLiteral("Close"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    print->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(step(QStringLiteral("Step 1:"), fetch));
    layout->addWidget(step(QStringLiteral("Step 2:"), chosen));
    layout->addWidget(InvoiceGrid, 1);
    layout->addWidget(note);
    layout->addWidget(step(QStringLiteral("Step 3:"), print));
}

// Runs from invoicelist's afterOpen hook. The first name of a pair is a column of the reminder
// list's SQL and the second its heading, so renaming a column there means changing it here too.
void TInvoicereminders::showColumns()
{
    ShowColumns(*InvoiceGrid, {{"INVNUMBER", "Invoice"},
                               {"ACCNUMBER", "Account"},
                               {"FIRST", "First Name"},
                               {"SURNAME", "Surname"},
                               {"DAT_", "Date"},
                               {"PARTPAID", "Part Paid"},
                               {"AMOUNT", "Invoice Amount"},
                               {"NAME", "Group"},
                               {"CONTRACTNAME", "Contract"}});
    ShowAsMoney(invoicelist, {"PARTPAID", "AMOUNT"});
}

// Closes the list, sets the new bounds and opens it again, since the parameters take effect on
// opening. The busy cursor lasts until the method returns.
void TInvoicereminders::FetchClick()
{
    ui::BusyCursor busy;
    try {
        invoicelist.close();
        // "older" takes the larger number of days and "newer" the smaller: with the starting
        // values older is 30 and newer is 0.
        invoicelist.setParam(QStringLiteral("older"), SpinEdit2->value());
        invoicelist.setParam(QStringLiteral("newer"), SpinEdit1->value());
        invoicelist.open();
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
    // Also needed when the fetch fails or finds nothing, as the box would otherwise go on showing
    // the comment of an invoice from the previous list.
    showLastComment();
}

void TInvoicereminders::showLastComment()
{
    // Clearing comes first, so the exits below, a failed read and a comment that is not found
    // leave an empty box and not the previous invoice's text.
    LastCommentSent->clear();
    if (!invoicelist.isOpen() || invoicelist.isEmpty())
        return;
    // An invoice without a comment number gives a null here. In SQL a comparison with null matches
    // no row, so the box stays empty with no special case.
    const QVariant comment = invoicelist.field(QStringLiteral("INVCOMNUM")).value();
    try {
        // Closed first so that the query runs again with the new comment number.
        lastcomment.close();
        lastcomment.setParam(QStringLiteral("comment"), comment);
        lastcomment.open();
        if (!lastcomment.isEmpty())
            LastCommentSent->setPlainText(lastcomment.field(QStringLiteral("DESCRIP")).asString());
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
}

void TInvoicereminders::PrintAllClick()
{
    if (!invoicelist.isOpen())
        return;
    // Every listed invoice, from the first to the last; the list comes back
    // to the invoice it was on.
    QList<int> invoices;
    // The loop moves the list's own cursor, which the grid and the last comment follow, so the row
    // is noted beforehand. A negative value means there was no current row to go back to.
    const int current = invoicelist.currentRow();
    for (invoicelist.first(); !invoicelist.eof(); invoicelist.next())
        invoices << int(invoicelist.field(QStringLiteral("INVNUMBER")).asInteger());
    if (current >= 0)
        invoicelist.setCurrentRow(current);
    // The numbers are complete and the cursor is back in place before the first letter goes out,
    // so sending does not depend on the list's position.
    sendReminders(invoices);
}

// Uses the keys of the marked rows and leaves the list's cursor alone. With nothing marked it ends
// quietly, without starting a run.
void TInvoicereminders::PrintSelectedClick()
{
    QList<int> invoices;
    for (const QVariant& key : InvoiceGrid->selectedKeys())
        invoices << key.toInt();
    if (!invoices.isEmpty())
        sendReminders(invoices);
}

// Number and text come from the current row of comments and are read once, before the run, so its
// letters carry the same comment. The number goes to the run and the text onto the letter. With no
// comments open or listed, the number is null and the text empty.
void TInvoicereminders::sendReminders(const QList<int>& invoices)
{
    QVariant comment;
    QString commentText;
    if (comments.isOpen() && !comments.isEmpty()) {
        comment = comments.field(QStringLiteral("INVCOMNUM")).value();
        commentText = comments.field(QStringLiteral("DESCRIP")).asString();
    }
    const bool toPrinter = ToPrinter->isChecked();
    // The callback captures locals by reference, so it may be used only while send is running. It
    // builds a fresh letter for the invoice it is given and hands the result of Print or Preview
    // back to the run.
    outcome_ = run.send(invoices, comment, [&](const billing::ReminderInvoice& invoice) {
        TQRReminders letter;
        letter.setInvoice(invoice);
        letter.ReminderComment = commentText;
        return toPrinter ? letter.Print() : letter.Preview(this);
    });
    const QString message = outcome_.message(QStringLiteral("reminded"));
    // An empty message means the outcome has nothing to report, and no box appears.
    if (!message.isEmpty())
        ui::dialogs().info(message);
}

// Copies what the tree needs from the list's current row, not from the marked rows, before showing
// it. The window is not modal here, so the list can move on while it stays open on the invoice it
// was given.
void TInvoicereminders::DetailsClick()
{
    if (!invoicelist.isOpen() || invoicelist.isEmpty())
        return;
    auto* tree = new TInvRunPatTree(this);
    // The account number alone does not tell whose it is, since contracts are numbered apart from
    // clients, so the group and contract flags go along with it.
    tree->TreeIsGroup = invoicelist.field(QStringLiteral("ISGROUPINV")).asString() == QLatin1String("1");
    tree->TreeIsContract = invoicelist.field(QStringLiteral("ISCONTRACTINV")).asString() == QLatin1String("1");
    tree->TreeAccount = int(invoicelist.field(QStringLiteral("ACCNUMBER")).asInteger());
    tree->TreeInvoice = int(invoicelist.field(QStringLiteral("INVNUMBER")).asInteger());
    tree->show();
}

void TInvoicereminders::EditCommentClick()
{
    if (!comments.isOpen())
        return;
    auto* review = new TInvoiceCommentReview(this);
    // The review gets the same query the panels show, not a copy, so both work on one set of rows
    // and one current comment. That is also why nothing happens when comments failed to open.
    review->setDataset(&comments);
    review->showOver(CommentList);
}
