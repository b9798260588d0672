#pragma once

// The invoicing and payment commands of the main window's events, account
// and Groups pages: invoicing the client's treatments, paying, unpaying and
// writing off invoices, marking them private or health-company, assigning
// logged payments, and the invoice editor. Each runs as one unit of work on
// its transaction: nothing of a command that fails half-way is kept.

namespace billing {

// Events page.
void ToolButton2Click();   // "Invoice all uninvoiced treatments"
void ToolButton3Click();   // "Invoice selected treatments"
void ToolButton33Click();  // "Invoice selected treatments to patients Health Company"
void ToolButton23Click();  // "Invoice Health Company Treatments"

// Account page.
void Payinvoice1Click();   // "Pay Invoice"
void SpeedButton9Click();  // "Use Overpayment"
void SpeedButton10Click(); // "Just log a payment"
void UnpayInvoice1Click();
void SendinvoicetoHealthCompany1Click();  // "Mark as Health Company"
void Convertinvoicetoprivate1Click();     // "Mark as Private"
void SpeedButton29Click(); // "Assign selected payments"
void ToolButton27Click();  // "Write off selected invoice"
void ToolButton28Click();  // "Mark invoice as not written off"
void patinvoiceeditorClick();  // "Edit Selected Invoice"

// Groups page.
void ToolButton16Click();  // "Invoice dated items"
void PayInvoice2Click();   // the group invoices' "Pay Invoice"
void UnpayInvoice2Click(); // the group invoices' "Unpay Invoice"
void InvoiceEditorButtonClick();  // "Edit selected Invoice"

}  // namespace billing
