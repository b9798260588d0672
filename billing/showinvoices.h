#pragma once

#include "billing/invoicerun.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>

#include <memory>

class QDateEdit;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QVBoxLayout;
class TGroupInvoice;
class TQRMDForm;
class TUninvoicedTree;
namespace grid {
class DataGrid;
}

// A run window: the wizard's selection in a grid, and the buttons that make
// the invoices of every row or of the selected ones (and print each one as
// it is made), take a day's invoices back and preview a row's lines. The
// run shows its progress and stops on "Cancel Run". The wizard sets the
// inputs and the selection, then shows the window modally.
class TRunWindow : public QDialog {
    Q_OBJECT

public:
    ~TRunWindow() override;

    // Inputs, set by the wizard.
    QDate RunDateFrom, RunDateTo;
    int RunComment = 0;
    bool RunToPrinter = true;
    // The wizard's selection; the grid shows it, the window does not copy it.
    void setSelection(db::Query* selection);

    // The invoices made by the last use of a create button, in order.
    QList<int> CreatedInvoices;

    billing::InvoiceRun run;

    grid::DataGrid* InvoiceGrid = nullptr;
    QDateEdit* RunDate = nullptr;  // the invoices' date
    QSpinBox* Copies = nullptr;    // "Number of copies to print:"
    QProgressBar* Progress = nullptr;
    QPushButton* CancelRun = nullptr;
    QLabel* RunStatus = nullptr;
    QPushButton* CreateAllLeave = nullptr;
    QPushButton* CreateAllPrint = nullptr;
    QPushButton* CreateSelected = nullptr;
    QPushButton* CreateSelectedPrint = nullptr;
    QPushButton* DeleteButton = nullptr;
    QPushButton* RefreshButton = nullptr;
    QPushButton* PreviewButton = nullptr;
    QWidget* DockPanel = nullptr;  // where a quick preview docks
    QVBoxLayout* ButtonColumn = nullptr;

    // The buttons' work.
    void CreateAll(bool print);
    // Makes the invoices of every row, printing each when asked, with the
    // progress shown; what came of it is in the status line, and in a box
    // when the run stopped early.
    billing::RunOutcome RunAll(bool print);
    void CreateSelectedOnly(bool print);
    void DeleteInvoices();
    void RefreshGrids();
    void QuickPreview();
    bool running() const { return running_; }

protected:
    // What sets the two run windows apart.
    struct Texts {
        QString caption;
        QString allMade;            // after "Create all invoices and leave"
        QString allMadeAndPrinted;  // after "Create all invoices and print"
        QString selectedMade;       // after "Create selected invoice only" (empty: none)
        QString selectedMadeAndPrinted;
        QString deleteQuestion;     // followed by the date and "?"
    };
    TRunWindow(billing::RunKind kind, const Texts& texts, QWidget* parent);

    // The rows of "Create selected invoice only".
    virtual std::vector<billing::RunAccount> selectedAccounts() = 0;
    // Prints or previews one invoice as many times as asked; false stops the run.
    virtual bool printInvoice(int invoice, const billing::RunAccount& account) = 0;
    virtual TUninvoicedTree* makeQuickPreview() = 0;
    // Sets up the grid's columns once the selection is open.
    virtual void showColumns() = 0;

    billing::RunAccount currentAccount() const;
    db::Query* selection() const { return selection_; }

    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void setupUi();
    std::vector<billing::RunAccount> allAccounts();
    // Makes the accounts' invoices with the progress shown; the outcome is
    // also told in the status line and, when the run stopped early, in a box.
    billing::RunOutcome runAccounts(const std::vector<billing::RunAccount>& accounts, bool print);
    void reportStop(const billing::RunOutcome& outcome, int total);
    void setRunning(bool running);

    billing::RunKind kind_;
    Texts texts_;
    QPointer<db::Query> selection_;
    bool running_ = false;
    QElapsedTimer progressShown_;
};

// "Your invoice run:": one invoice per client and payer kind.
class TShowInvoices : public TRunWindow {
    Q_OBJECT

public:
    explicit TShowInvoices(QWidget* parent = nullptr);
    ~TShowInvoices() override;

    QPushButton* PrintListButton = nullptr;

protected:
    std::vector<billing::RunAccount> selectedAccounts() override;
    bool printInvoice(int invoice, const billing::RunAccount& account) override;
    TUninvoicedTree* makeQuickPreview() override;
    void showColumns() override;

private:
    std::unique_ptr<TQRMDForm> document_;
};

// "Your Group invoice run:": one group invoice per group.
class TGroupShowInvoices : public TRunWindow {
    Q_OBJECT

public:
    explicit TGroupShowInvoices(QWidget* parent = nullptr);
    ~TGroupShowInvoices() override;

protected:
    std::vector<billing::RunAccount> selectedAccounts() override;
    bool printInvoice(int invoice, const billing::RunAccount& account) override;
    TUninvoicedTree* makeQuickPreview() override;
    void showColumns() override;

private:
    std::unique_ptr<TGroupInvoice> document_;
};
