#pragma once

#include "billing/documentform.h"
#include "billing/reminders.h"

// The reminder letter of one overdue invoice: to the client, the client's
// health company (with the client under "Re:"), the group or the contract
// the invoice bills, with what the invoice asked for, what was received and
// what is overdue, and the comment chosen for the run. The reminders window
// sets the inputs, then previews or prints it.
class TQRReminders : public billing::DocumentForm {
public:
    explicit TQRReminders(db::Connection& connection = billing::practiceConnection());

    int ReminderInvoice = 0;
    int ReminderAccount = 0;
    bool ReminderIsGroup = false;
    bool ReminderIsHealth = false;
    bool ReminderIsContract = false;
    QDate ReminderDate;
    Money ReminderPaid;
    Money ReminderTotal;
    QString ReminderComment;

    // The inputs from an invoice of the run.
    void setInvoice(const billing::ReminderInvoice& invoice);

    db::Query healthco;

private:
    void design();
    void QuickRep1BeforePrint();
    billing::InvoiceKind kind() const;

    report::TextElement* practiceName_ = nullptr;
    report::TextElement* practiceNotes_ = nullptr;
    report::TextElement* practiceAddress_ = nullptr;
    report::TextElement* invoiceTitle_ = nullptr;
    report::TextElement* printDate_ = nullptr;
    report::TextElement* addressee_ = nullptr;
    report::TextElement* reference_ = nullptr;
    report::TextElement* provider_ = nullptr;
    double designTitleHeight_ = 0;
};
