#pragma once

// The invoice commands of the main window's client pages and Groups page
// that print invoices and give them their comments.

#include "platform/report/output.h"

#include <functional>

namespace db {
class Query;
class Transaction;
}

namespace billing {

// The client invoice document for one invoice of one client account, on
// screen or on the printer; `duplicate` prints a paid invoice as an invoice.
// The payment window prints its receipts through here.
void ShowInvoice(int invoice, int account, bool duplicate, report::Destination destination);

// "Preview invoice" and "Print duplicate of the original invoice" of the
// account page: the invoice selected there, of the current client.
void SpeedButton3Click(report::Destination destination);
void SpeedButton11Click(report::Destination destination);

// "Preview Invoice" and "Print Invoice" of the events page: the invoice of
// the treatment line selected there.
void ToolButton4Click(report::Destination destination);

// The comment dialog for the current row of a list of invoices (the
// client's or the group's): picks a comment and, when the user agrees,
// stores it on the invoice.
void ChooseInvoiceComment(db::Query& invoices);
// The same for a window's own list of invoices: the change is committed on
// `transaction` and the window's lists opened again with `reopen`.
void ChooseInvoiceComment(db::Query& invoices, db::Transaction& transaction, const std::function<void()>& reopen);
// "Click to select Invoice comment" of the events page: the comment of the
// invoice of the treatment line selected there.
void SpeedButton25Click();

}  // namespace billing
