#pragma once

#include "billing/reminders.h"

#include <QDialog>

class CommentPanels;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
namespace grid {
class DataGrid;
}

// "Reminders: Cashflow is the key to profit!": the unpaid invoices of a band
// of ages, the comment to print, and a reminder letter for every listed or
// selected invoice, each recording on its invoice the comment it carried.
class TInvoicereminders : public QDialog {
    Q_OBJECT

public:
    explicit TInvoicereminders(QWidget* parent = nullptr);
    ~TInvoicereminders() override;

    db::Transaction IBTransaction1;
    db::Query comments;      // the invoice comments
    db::Query invoicelist;   // the run's invoices
    db::Query lastcomment;   // the comment last sent on the current invoice
    billing::ReminderRun run;

    QSpinBox* SpinEdit1 = nullptr;  // the fewer days overdue
    QSpinBox* SpinEdit2 = nullptr;  // the more days overdue
    CommentPanels* CommentList = nullptr;
    QPushButton* EditComment = nullptr;
    QPlainTextEdit* LastCommentSent = nullptr;
    grid::DataGrid* InvoiceGrid = nullptr;
    QRadioButton* ToScreen = nullptr;
    QRadioButton* ToPrinter = nullptr;

    // The buttons' work.
    void FetchClick();
    void PrintAllClick();
    void PrintSelectedClick();
    void DetailsClick();
    void EditCommentClick();

    // What the last print run did.
    const billing::PrintOutcome& lastOutcome() const { return outcome_; }

private:
    void setupUi();
    void showColumns();
    void showLastComment();
    void sendReminders(const QList<int>& invoices);

    billing::PrintOutcome outcome_;
};
