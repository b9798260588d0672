/*
 * Takes a treatment's description, charge and code from a small form and writes them with a stored
 * procedure on DataModule2, which must exist before Save is pressed. A successful save commits at
 * once and closes the dialog. The lookups are reopened whether the save succeeds or fails.
 */
#include "billing/addtreatment.h"

#include "core/common.h"
#include "core/datamod.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"
#include "platform/ui/textlimit.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

TAddTreatment::TAddTreatment(QWidget* parent) : QDialog(parent) { setupUi(); }

void TAddTreatment::setupUi()
{
    setObjectName(QStringLiteral("AddTreatment"));
    setWindowTitle(QStringLiteral("New Treatment"));
    setMinimumWidth(380);
    Edit1 = new QLineEdit;
    ui::limitCharacters(*Edit1, 100);  // the tariff's line
    Charge = new QDoubleSpinBox;
    Charge->setDecimals(2);
    Charge->setRange(-99999999.99, 99999999.99);
    Charge->setPrefix(QLocale().currencySymbol());
    Charge->setButtonSymbols(QAbstractSpinBox::NoButtons);
    Edit3 = new QLineEdit;
    ui::limitCharacters(*Edit3, 30);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Treatment: "), Edit1);
    form->addRow(QStringLiteral("Charge: "), Charge);
    form->addRow(QStringLiteral("Code:"), Edit3);
    auto* buttons = new QDialogButtonBox;
    SaveButton = buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
    SaveButton->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &TAddTreatment::SaveClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

void TAddTreatment::SaveClick()
{
    // Blankness is judged on a trimmed copy, but the text is saved as typed, spaces included. A
    // charge of 0 and an empty code are accepted.
    if (Edit1->text().trimmed().isEmpty()) {
        ui::dialogs().info(QStringLiteral("Please enter the treatment's description"));
        Edit1->setFocus();
        return;
    }
    TDataModule2& data = *DataModule2;
    try {
        // The transaction is shared and may already be running; the commit below then also covers
        // whatever was pending in it.
        if (!data.IBTransaction1.active())
            data.IBTransaction1.start();
        data.Insert_Treatment.clearParams();
        data.Insert_Treatment.setParam(QStringLiteral("LINE"), Edit1->text());
        data.Insert_Treatment.setParam(QStringLiteral("CHARGE"), Charge->value());
        data.Insert_Treatment.setParam(QStringLiteral("CODE"), Edit3->text());
        data.Insert_Treatment.execProc();
        data.IBTransaction1.commit();
    } catch (const std::exception& e) {
        ui::dialogs().error(ExceptionMessage(e));
        // A rollback that fails too is swallowed: the first error has been shown, and the lookups
        // must still be reopened.
        try {
            if (data.IBTransaction1.active())
                data.IBTransaction1.rollback();
        } catch (const std::exception&) {
        }
        data.ReopenLookups();
        return;
    }
    data.CloseAllQueries();
    data.ReopenLookups();
    accept();
}

void AddNewTreatment()
{
    TAddTreatment dialog;
    // The dialog's result is not looked at, so the lookups are reopened after Cancel as well.
    ui::execModal(dialog);
    DataModule2->ReopenLookups();
}
