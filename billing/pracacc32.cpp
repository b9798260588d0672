/*
 * Sets up the account book window for expenditure: a table of captions, columns and report
 * functions handed to the general TAccountBook, and a subclass adding what only this book has.
 * That is an edit lock, kept in the settings and shown as a checkbox, and the starting values of
 * new suppliers and lines. The checkbox holds the lock's state while the window is open; the
 * stored setting is read once, as the window is made.
 */
#include "billing/pracacc32.h"

#include "billing/booklists.h"
#include "billing/bookperiodgrid.h"
#include "billing/bookreports.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/gridmodel.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QCheckBox>
#include <QVBoxLayout>

namespace billing {

namespace {

// Reading and writing share this name. Under another name a stored lock would not be found, and
// the user would be asked again.
const QString EditLockValue = QStringLiteral("EditLock");

}  // namespace

// Built at the first call and kept until the program ends, so the reference handed to the window
// stays valid.
const AccountBookSetup& ExpenditureBook()
{
    // The values are matched to the fields of AccountBookSetup by position alone. Two neighbouring
    // captions exchanged would still compile and appear in each other's place, so keep the order
    // in step with the struct. ORDERNUM is among the line columns but has no entry in the titled
    // list further down.
    static const AccountBookSetup setup{
        "Kestrix expenditure accounts",
        "Add_Expenditure_Transaction.htm",
        "ACCOUNT",
        "PRACACCNUM",
        {"NAME", "ADD1", "ADD2", "ADD3", "ADD4", "POSTCODE", "TEL1", "TEL2", "SUPPLIER", "NOTES"},
        "supplier",
        "Name",
        "Add/Edit/Search Supplier",
        "Total expenditure for this account",
        "ACCSUB",
        {"DAT_", "REFNUMBER", "RECON", "LINE", "CATEGORY", "AMOUNT", "QUANTITY", "VAT", "TOTAL", "METHODPAY", "CHEQUENUM",
         "ORDERNUM"},
        "expenditure line",
        {"EXPCAT", "EXPCAT"},
        {"EXPDES", "EXPDES"},
        "Add Transaction",
        "Sub Cat",
        "VATper item",
        "Expenditure Report",
        "Start Date",
        "Finish Date",
        "Category",
        "Transactions for selected Supplier",
        "expenditureaccount",
        {{"DAT_", "Date"},
         {"REFNUMBER", "Reference"},
         {"RECON", "Reconciled"},
         {"LINE", "Sub Category"},
         {"CATEGORY", "Category"},
         {"AMOUNT", "Amount"},
         {"QUANTITY", "Quantity"},
         {"VAT", "VAT"},
         {"TOTAL", "Total"},
         {"METHODPAY", "Method"},
         {"CHEQUENUM", "Cheque"}},
        makeWindow<TExpCatForm>,
        makeWindow<TExpDesForm>,
        previewPeriodReport<TExpenditureReport>,
        showPeriodGrid<TfrmExpenditurePreview>};
    return setup;
}

TPracticeAccounts::TPracticeAccounts(QWidget* parent) : TAccountBook(ExpenditureBook(), parent)
{
    // Reconciled: "T" shown as "Yes", anything else as "No".
    LineGrid->model().setChoices(QStringLiteral("RECON"), grid::Choices{{QStringLiteral("Yes"), QStringLiteral("No")},
                                                                        {QStringLiteral("T"), QStringLiteral("F")}, 1});
    LineGrid->setSummary(QStringLiteral("DAT_"), grid::SummaryKind::Count, QStringLiteral("Count is 0"));
    LineGrid->setSummary(QStringLiteral("TOTAL"), grid::SummaryKind::Sum, QStringLiteral("Sum is 0.00"));
    // Sorting and summaries are set before restoreLayout, so whatever it restores is applied on
    // top of them.
    LineGrid->sortBy(QStringLiteral("CATEGORY"), Qt::AscendingOrder);
    LineGrid->restoreLayout();

    EditLock = new QCheckBox(QStringLiteral("Edit lock"));
    // Qt sends clicked for the user's own clicks and not for setChecked, so showing the stored
    // state in readEditLock does not write it back.
    connect(EditLock, &QCheckBox::clicked, this, &TPracticeAccounts::EditLockClick);
    sidePanel_->addWidget(EditLock);

    // Data is opened once the grid is ready. The lock is read last, as it needs the checkbox and
    // may stop to ask a question.
    openAll();
    readEditLock();
}

// The lock stays off for a user without the settings key; the question is
// asked until the user has answered Yes once.
void TPracticeAccounts::readEditLock()
{
    try {
        if (!settings_.keyExists())
            return;
        // A stored value ends the asking whether it is true or false, so using the checkbox once
        // has the same effect as answering Yes.
        if (settings_.valueExists(EditLockValue)) {
            EditLock->setChecked(settings_.readBool(EditLockValue));
            return;
        }
        const ui::Answer answer = ui::dialogs().question(QStringLiteral(
            "This screen can now be edit locked. This prevents accidental editing\r"
            "of expenditure records. You can switch EditLock on or off in this screen with the EditLock checkbox\r"
            "Do you want Kestrix to switch EditLock on now?"));
        // Any other answer stores nothing, so the question returns the next time. The box is
        // ticked before the write, so the lock holds in this window even if the setting cannot be
        // saved.
        if (answer == ui::Answer::Yes) {
            EditLock->setChecked(true);
            settings_.writeBool(EditLockValue, true);
        }
    } catch (const settings::SettingsError& e) {
        ui::dialogs().info(QString::fromStdString(e.what()));
    }
}

// If saving fails, the box stays as the user left it and still governs this window; only the
// stored value is not updated.
void TPracticeAccounts::EditLockClick(bool locked)
{
    try {
        settings_.writeBool(EditLockValue, locked);
    } catch (const settings::SettingsError& e) {
        ui::dialogs().info(QString::fromStdString(e.what()));
    }
}

// Goes by the checkbox and not the stored setting, so a click takes effect at once. The user has
// been told the reason by the time false is returned, so the caller need not explain again.
bool TPracticeAccounts::mayEdit()
{
    if (!EditLock->isChecked())
        return true;
    ui::dialogs().info(QStringLiteral(
        "This screen is edit locked, edits are therefore disabled.\r"
        "If you wish to edit a record please switch off EditLock by unchecking the EditLock box\r"
        "Please remember to switch EditLock back on before leaving this screen if you wish to prevent accidental "
        "editing"));
    return false;
}

// Only a new account is given the SUPPLIER value; an edited one keeps what it has.
void TPracticeAccounts::completeAccount(db::Query& account, bool inserting)
{
    if (inserting)
        account.field(QStringLiteral("SUPPLIER")).setValue(QStringLiteral("1"));
}

// A new line starts as not reconciled, which the grid shows as "No". Editing a line leaves its
// state alone, so a reconciled line stays reconciled.
void TPracticeAccounts::completeLine(db::Query& line, bool inserting)
{
    if (inserting)
        line.field(QStringLiteral("RECON")).setValue(QStringLiteral("F"));
}

}  // namespace billing
