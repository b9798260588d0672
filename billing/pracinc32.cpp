/*
 * Adds a banking run to the shared account book screen. SlipNumber doubles as the mode flag:
 * PrepareClick draws it, and while it is not 0 the run is open. A bank must then be chosen before
 * BankPaymentsClick can stamp the selected lines and FinishClick can write the slip;
 * showBankingMode and BankChosen hold the buttons to that order. The run's writes go through
 * BankingTransaction, apart from IBTransaction1, under which the banks are read. A failed finish
 * keeps the run open.
 */
#include "billing/pracinc32.h"

#include "billing/booklists.h"
#include "billing/bookperiodgrid.h"
#include "billing/bookreports.h"
#include "billing/gridcolumns.h"
#include "core/datamod.h"
#include "platform/db/useraction.h"
#include "platform/grid/datagrid.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace billing {

namespace {

// The same text stands in the setup below. showBankingMode puts this copy back when a run ends, so
// the two must be changed together.
const QString Caption = QStringLiteral("Kestrix Income Accounts");
const QColor MoneyGreen(192, 220, 192);

}  // namespace

const AccountBookSetup& IncomeBook()
{
    static const AccountBookSetup setup{
        "Kestrix Income Accounts",
        "Add_Sundry_Income_Transaction.htm",
        "INCACC",
        "INCACCNUM",
        {"NAME", "ADD1", "ADD2", "ADD3", "ADD4", "POSTCODE", "TEL1", "TEL2", "NOTES"},
        "income source",
        "Income Source",
        "",
        "Total income for this account",
        "INCSUB",
        // The slip number is written by banking alone.
        {"DAT_", "LINE", "CATEGORY", "AMOUNT", "QUANTITY", "VAT", "TOTAL", "METHODPAY", "CHEQUENUM", "REFNUMBER",
         "ORDERNUM", "RECONCILED"},
        "income line",
        {"INCCAT", "INCCAT"},
        {"INCDES", "INCDES"},
        "",
        "Description",
        "VAT per item",
        "",
        "From",
        "To",
        "Income",
        "",
        "IncomeScreen",
        {{"DAT_", "Date"},
         {"CATEGORY", "Category"},
         {"LINE", "Description"},
         {"REFNUMBER", "Ref."},
         {"QUANTITY", "Quantity"},
         {"AMOUNT", "Amount"},
         {"VAT", "VAT"},
         {"TOTAL", "Total"},
         {"METHODPAY", "Method"},
         {"CHEQUENUM", "Cheque #"},
         {"SLIPNUM", "Slip"},
         {"RECONCILED", "Reconciled"}},
        makeWindow<TIncCatForm>,
        makeWindow<TIncDesForm>,
        previewPeriodReport<TIncomeReport>,
        showPeriodGrid<TfrmincomePreview>};
    return setup;
}

TPracticeIncome::TPracticeIncome(QWidget* parent)
    : TAccountBook(IncomeBook(), parent), banks(DataModule2->IBDatabase1, &IBTransaction1),
      BankingTransaction(DataModule2->IBDatabase1)
{
    LineGrid->setMultiSelect(true);
    LineGrid->setYesNoColumn(QStringLiteral("RECONCILED"));
    LineGrid->setColumnReadOnly(QStringLiteral("SLIPNUM"), true);
    LineGrid->setSummary(QStringLiteral("VAT"), grid::SummaryKind::Sum, QStringLiteral("Sum is 0.00"));
    LineGrid->setSummary(QStringLiteral("TOTAL"), grid::SummaryKind::Sum, QStringLiteral("Sum is 0.00"));
    LineGrid->restoreLayout();
    setupBanking();
    openAll();
}

// A screen torn down without closing (the program ending) frees its run too.
TPracticeIncome::~TPracticeIncome()
{
    // closing() returns at once when no run is open, so a screen already closed properly does
    // nothing here. Without a connection the lines cannot be freed, so it is not tried.
    if (BankingTransaction.connection().connected())
        closing();
}

void TPracticeIncome::setupBanking()
{
    // Taken before the first switch of mode; a later copy could already hold the green window.
    normalColours_ = palette();
    banks.setSQL(QStringLiteral("select ACCOUNT, ACCNAME, NAME, BANK from BANK order by ACCNAME"));
    banks.beforeOpen = [this](db::Query&) { IBTransaction1.ensureStarted(); };
    PrepareButton = new QPushButton(QStringLiteral("Prepare for banking"));
    connect(PrepareButton, &QPushButton::clicked, this, &TPracticeIncome::PrepareClick);
    SelectBankButton = new QPushButton(QStringLiteral("Select Bank"));
    connect(SelectBankButton, &QPushButton::clicked, this, &TPracticeIncome::SelectBankClick);
    BankPaymentsButton = new QPushButton(QStringLiteral("Bank Payments"));
    connect(BankPaymentsButton, &QPushButton::clicked, this, &TPracticeIncome::BankPaymentsClick);
    FinishButton = new QPushButton(QStringLiteral("Finish Banking"));
    connect(FinishButton, &QPushButton::clicked, this, &TPracticeIncome::FinishClick);
    for (QPushButton* button : {PrepareButton, SelectBankButton, BankPaymentsButton, FinishButton}) {
        // Otherwise Enter in a dialog could press one of these and start or finish a run by
        // accident.
        button->setAutoDefault(false);
        sidePanel_->addWidget(button);
    }
    BankGrid = new grid::DataGrid;
    UsePlainRowColours(*BankGrid);
    BankGrid->setDataset(&banks);
    banks.afterOpen = [this](db::Query&) {
        ShowColumns(*BankGrid, {{"ACCOUNT", "Account"}, {"ACCNAME", "Account Name"}, {"NAME", "Name"}});
    };
    connect(&BankGrid->view(), &QTableView::clicked, this, [this](const QModelIndex& index) { BankChosen(index.row()); });
    auto* bankPanel = new QWidget;
    auto* bankLayout = new QVBoxLayout(bankPanel);
    bankLayout->setContentsMargins(0, 0, 0, 0);
    bankLayout->addWidget(new QLabel(QStringLiteral("Left Click Required Bank")));
    bankLayout->addWidget(BankGrid);
    BankGrid->setParent(bankPanel);
    sidePanel_->addWidget(bankPanel);
    StatusLine = new QLabel;
    layout()->addWidget(StatusLine);
    // Must come last: it uses the four buttons, the bank panel and StatusLine made above.
    showBankingMode(false);
}

// The screen's look and buttons in banking mode, or out of it.
void TPracticeIncome::showBankingMode(bool on)
{
    setWindowTitle(on ? QStringLiteral("YOU ARE IN BANKING MODE") : Caption);
    // Starts from the saved palette in both directions, so leaving the mode needs no undoing of
    // the green.
    QPalette colours = normalColours_;
    if (on)
        colours.setColor(QPalette::Window, MoneyGreen);
    setPalette(colours);
    setAutoFillBackground(on);
    PrepareButton->setEnabled(!on);
    SelectBankButton->setEnabled(on);
    BankPaymentsButton->setEnabled(on && ChosenBank != 0);
    FinishButton->setEnabled(on && ChosenBank != 0);
    BankGrid->parentWidget()->setVisible(false);
    if (!on)
        StatusLine->clear();
}

void TPracticeIncome::PrepareClick()
{
    ChosenBank = 0;
    showBankingMode(true);
    try {
        // The number is committed at once, before a line is stamped with it. On failure SlipNumber
        // goes back to 0, since any other value would leave banking() true with no run behind it.
        SlipNumber = payingIn.drawSlipNumber();
        BankingTransaction.commit();
    } catch (const std::exception& e) {
        BankingTransaction.rollback();
        SlipNumber = 0;
        showBankingMode(false);
        ui::dialogs().info(db::errorText(e));
        return;
    }
    StatusLine->setText(QStringLiteral("Select the records you wish to bank using bankslip number ") +
                        QString::number(SlipNumber));
}

void TPracticeIncome::SelectBankClick()
{
    if (!db::runUserAction([this] { banks.isOpen() ? banks.reopen() : banks.open(); }))
        return;
    if (banks.isEmpty()) {
        ui::dialogs().info(QStringLiteral("There are no banks"));
        return;
    }
    BankGrid->parentWidget()->setVisible(true);
}

void TPracticeIncome::BankChosen(int row)
{
    // Clicks outside a run, or on no row, are ignored, so ChosenBank is set here only while a slip
    // number is held.
    if (!banking() || row < 0 || !banks.isOpen())
        return;
    ChosenBank = banks.rowAt(row).value(QStringLiteral("BANK")).toInt();
    BankGrid->parentWidget()->setVisible(false);
    BankPaymentsButton->setEnabled(true);
    FinishButton->setEnabled(true);
}

void TPracticeIncome::BankPaymentsClick()
{
    QList<int> chosen;
    for (const QVariant& key : LineGrid->selectedKeys())
        chosen << key.toInt();
    if (chosen.isEmpty()) {
        ui::dialogs().info(QStringLiteral("No income to bank"));
        return;
    }
    // An edit in progress on the lines must be settled first; if that fails, nothing is stamped.
    if (!db::runUserAction([this] { lines.checkBrowseMode(); }))
        return;
    // The chosen lines are stamped together or not at all, and the lines are read again either
    // way. The run stays open, so another click can add more lines to the same slip.
    db::runInTransaction(BankingTransaction, [&] { payingIn.bankIncomeLines(SlipNumber, chosen); });
    reopenLines();
}

void TPracticeIncome::FinishClick()
{
    const bool written = db::runInTransaction(BankingTransaction, [this] {
        payingIn.insertOtherIncomeSlip(SlipNumber, ChosenBank, QDate::currentDate());
    });
    if (!written)
        return;  // still banking: the user may choose another bank and finish again
    // Reached only once the slip row is stored. From here closing() leaves the banked lines alone;
    // cleared any earlier, a run whose finish failed could no longer be freed.
    SlipNumber = 0;
    ChosenBank = 0;
    showBankingMode(false);
}

void TPracticeIncome::closing()
{
    if (!banking())
        return;
    const int slip = SlipNumber;
    // SlipNumber is cleared only after the lines are freed, so an attempt that fails here is made
    // again by the destructor while connected.
    if (db::runInTransaction(BankingTransaction, [&] { payingIn.abandonIncomeSlip(slip); }))
        SlipNumber = 0;
}

// Treats inserted and changed lines alike, as the flag is ignored, and fills only what is null: a
// VAT of 5.00 stays, a missing one becomes 0.00.
void TPracticeIncome::completeLine(db::Query& line, bool)
{
    if (line.field(QStringLiteral("VAT")).isNull())
        line.field(QStringLiteral("VAT")).setValue(0.0);
    if (line.field(QStringLiteral("RECONCILED")).isNull())
        line.field(QStringLiteral("RECONCILED")).setValue(QStringLiteral("0"));
}

}  // namespace billing
