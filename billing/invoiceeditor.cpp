/*
 * Shows the treatment lines of one invoice in a grid with bound edit fields, and writes each
 * posted or deleted line back at once. The constructor prepares the SQL, the hooks and the
 * widgets, but reading waits for the first show so that EditInvoiceNumber can be set first. Before
 * an edit or a delete, a hook checks whether money has come in on the invoice and may abort the
 * change. After Post or Delete the navigator's handler commits IBTransaction1 and reads the lines
 * again.
 */
#include "billing/invoiceeditor.h"

#include "billing/gridcolumns.h"
#include "core/datamod.h"
#include "core/main.h"
#include "platform/db/dateedit.h"
#include "platform/db/fieldbindings.h"
#include "platform/db/navigator.h"
#include "platform/grid/datagrid.h"
#include "platform/money.h"
#include "platform/ui/dialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TInvEditor::TInvEditor(QWidget* parent) : TInvEditor(DataModule2->IBDatabase1, parent) {}

TInvEditor::TInvEditor(db::Connection& connection, QWidget* parent)
    : QDialog(parent), IBTransaction1(connection), lines(connection, &IBTransaction1)
{
    lines.setSQL(QStringLiteral(
        "select pattreat.accnumber, patper.first, patper.surname, pattreat.dat_, pattreat.charge, pattreat.line, "
        "pattreat.invnumber, pattreat.treatnum from pattreat\n"
        "left join patper on patper.accnumber = pattreat.accnumber where invnumber = :invoice"));
    // Lines are corrected or deleted here, never added: a line belongs to a
    // client's treatment, which is given from the treatment window.
    lines.setModifySQL(QStringLiteral(
        "update pattreat set dat_ = :DAT_, charge = :CHARGE, line = :LINE where treatnum = :OLD_TREATNUM"));
    // OLD_TREATNUM takes treatnum as it was read, so the select has to keep that column although
    // the grid does not show it.
    lines.setDeleteSQL(QStringLiteral("delete from pattreat where treatnum = :OLD_TREATNUM"));
    // An edit writes the columns it changed, checked against the line as read:
    // another station's change to the same line is never undone.
    lines.setUpdateTable(QStringLiteral("PATTREAT"), QStringLiteral("TREATNUM"),
                         {QStringLiteral("DAT_"), QStringLiteral("CHARGE"), QStringLiteral("LINE")});
    lines.setKeepRowKey(QStringLiteral("TREATNUM"));
    lines.beforeOpen = [this](db::Query&) { IBTransaction1.ensureStarted(); };
    // Runs at each open, so the currency format and captions are set again after every reread. It
    // uses Grid, so setupUi() must have run before lines is first opened.
    lines.afterOpen = [this](db::Query& q) {
        if (db::Field* charge = q.findField(QStringLiteral("CHARGE")))
            charge->setCurrency(true);
        ShowColumns(*Grid, {{"ACCNUMBER", "Account"},
                            {"FIRST", "First"},
                            {"SURNAME", "Surname"},
                            {"DAT_", "Date"},
                            {"CHARGE", "Charge"},
                            {"LINE", "Event"},
                            {"INVNUMBER", "Invoice"}});
    };
    lines.beforeEdit = [this](db::Query&) { confirmChangeOfPaidInvoice(); };
    // Throwing db::Abort cancels the delete. A refusal of the paid-invoice question throws inside
    // confirmChangeOfPaidInvoice(), so the plain question below is not reached then.
    lines.beforeDelete = [this](db::Query&) {
        confirmChangeOfPaidInvoice();
        if (changeConfirmed_)
            return;  // the question about the paid invoice was the question
        if (ui::dialogs().question(QStringLiteral("Delete this treatment line?")) != ui::Answer::Yes)
            throw db::Abort();
    };
    IBTransaction1.start();
    setupUi();
}

TInvEditor::~TInvEditor() = default;

void TInvEditor::setupUi()
{
    setWindowTitle(QStringLiteral("Kestrix Invoice Editor"));
    resize(760, 420);
    Grid = new grid::DataGrid;
    Grid->setDataset(&lines);
    Grid->setSummary(QStringLiteral("CHARGE"), grid::SummaryKind::Sum, QStringLiteral("Sum is 0.00"));
    Navigator = new db::Navigator;
    using B = db::NavigatorButton;
    Navigator->setVisibleButtons({B::First, B::Prior, B::Next, B::Last, B::Delete, B::Edit, B::Post, B::Cancel, B::Refresh});
    Navigator->setDataset(&lines);
    Navigator->afterClick = [this](db::Navigator&, db::NavigatorButton button) {
        if (button == B::Delete || button == B::Post)
            db::commitAndReopen(IBTransaction1, [this] { openLines(); });
    };
    DateEdit = new db::DateEdit;
    db::bindField(&lines, QStringLiteral("DAT_"), DateEdit);
    ChargeEdit = new QLineEdit;
    db::bindField(&lines, QStringLiteral("CHARGE"), ChargeEdit);
    EventEdit = new QLineEdit;
    db::bindField(&lines, QStringLiteral("LINE"), EventEdit);
    OkButton = new QPushButton(QStringLiteral("OK"));
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Date"), DateEdit);
    fields->addRow(QStringLiteral("Charge"), ChargeEdit);
    fields->addRow(QStringLiteral("Event"), EventEdit);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Navigator);
    bottom->addStretch();
    bottom->addWidget(OkButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Grid, 1);
    layout->addLayout(fields);
    layout->addLayout(bottom);
}

void TInvEditor::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window can receive this event more than once, for instance when it is hidden and shown
    // again; the flag keeps the reading to the first time.
    if (!activated_) {
        activated_ = true;
        FormActivate();
    }
}

void TInvEditor::FormActivate() { openLines(); }

void TInvEditor::openLines()
{
    try {
        IBTransaction1.ensureStarted();
        // The invoice number is bound before the open, which runs the select with it. A list
        // already open is left as it is, and an error is told to the user without closing the
        // window.
        lines.setParam(QStringLiteral("invoice"), EditInvoiceNumber);
        if (!lines.isOpen())
            lines.open();
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
}

// Returns quietly to let the change go on and throws db::Abort to stop it, so the before-hooks can
// call it directly.
void TInvEditor::confirmChangeOfPaidInvoice()
{
    if (changeConfirmed_)
        return;
    db::Query invoice(IBTransaction1.connection(), &IBTransaction1);
    invoice.setSQL(QStringLiteral("select datepaid, partpaid from invoice where invnumber = :invoice"));
    invoice.setParam(QStringLiteral("invoice"), EditInvoiceNumber);
    invoice.open();
    // Either sign is enough: with no DATEPAID and a PARTPAID of 20.00 the user is asked, with no
    // DATEPAID and 0.00 not. A number without an INVOICE row counts as unpaid.
    const bool moneyReceived = !invoice.isEmpty() &&
                               (!invoice.field(QStringLiteral("DATEPAID")).isNull() ||
                                Money::fromVariant(invoice.field(QStringLiteral("PARTPAID")).value()).isPositive());
    invoice.close();
    if (!moneyReceived)
        return;
    const QString question = QStringLiteral(
                                 "Invoice number %1 has been paid or part paid.\rChanging or deleting its lines "
                                 "changes what is owed on it.\rDo you wish to continue?")
                                 .arg(EditInvoiceNumber);
    if (ui::dialogs().question(question) != ui::Answer::Yes)
        throw db::Abort();
    // Set only after a Yes: a refused change is asked about again at the next attempt, and an
    // invoice without money is looked up again each time.
    changeConfirmed_ = true;
}
