/*
 * Asks for a first and a last date and hands them to the reprint list, which opens modally on top.
 * Nothing is read or printed here: the constructor builds the form and NextClick() passes the
 * dates on.
 */
#include "billing/invoicereprint.h"

#include "billing/reprintinvoices.h"
#include "core/main.h"
#include "platform/help/helprouter.h"
#include "platform/ui/dates.h"
#include "platform/ui/modal.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmInvoiceReprint::TfrmInvoiceReprint(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Invoice re-print"));
    // Both edits start at today, so pressing Next straight away passes today as both ends of the
    // range.
    const auto dateEdit = [] {
        auto* edit = new QDateEdit(QDate::currentDate());
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(ui::shortDateFormat());
        return edit;
    };
    DateFrom = dateEdit();
    DateTo = dateEdit();
    auto* dates = new QFormLayout;
    dates->addRow(QStringLiteral("From this date:"), DateFrom);
    dates->addRow(QStringLiteral("To this date:"), DateTo);
    auto* next = new QPushButton(QStringLiteral("Next"));
    next->setDefault(true);
    connect(next, &QPushButton::clicked, this, &TfrmInvoiceReprint::NextClick);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(next);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Set the date range for the invoices to be re-printed.")));
    layout->addLayout(dates);
    layout->addLayout(buttons);
    // Help is attached only if the main form and its router exist, so the dialog can also be built
    // without them.
    if (mainform && mainform->HelpRouter1)
        mainform->HelpRouter1->attach(this, QStringLiteral("Reprint_Invoices.htm"));
}

void TfrmInvoiceReprint::NextClick()
{
    // The list lives on the stack until execModal() returns. This dialog is not closed, so another
    // range can follow.
    TfrmReprintInvoices list(this);
    list.ReprintFrom = DateFrom->date();
    list.ReprintTo = DateTo->date();
    ui::execModal(list);
}
