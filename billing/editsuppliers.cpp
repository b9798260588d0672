/*
 * Edits the supplier rows of a dataset that the dialog shares with the rest of the program. The
 * constructor hooks in the delete check, builds the bound edits and the navigator, and opens the
 * dataset if needed. The navigator then drives the changes, and its post and delete lead to
 * save(), which commits and reads the lists again.
 */
#include "billing/editsuppliers.h"

#include "billing/pracacc32.h"
#include "core/datamod.h"
#include "core/datamod2.h"
#include "platform/db/fieldbindings.h"
#include "platform/db/navigator.h"
#include "platform/ui/dialogs.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace billing {

TAdd_Suppliers::TAdd_Suppliers(QWidget* parent) : QDialog(parent)
{
    db::Query& suppliers = Datamodule3->suppliers;
    // Runs before a row is deleted: PRACACCNUM goes to mayDeleteAccount(), and the Abort thrown on
    // a refusal stops the delete.
    deleteHook_ = suppliers.beforeDelete.add(this, [](db::Query& supplier) {
        const int account = int(supplier.field(QStringLiteral("PRACACCNUM")).asInteger());
        if (!mayDeleteAccount(DataModule2->IBTransaction1, ExpenditureBook(), account))
            throw db::Abort();
    });
    setupUi();
    try {
        if (!suppliers.isOpen())
            suppliers.open();
    } catch (const std::exception& e) {
        ui::dialogs().error(db::errorText(e));
    }
}

// The dataset outlives this dialog, so the hook must go with it; otherwise each opening would
// leave one more check behind.
TAdd_Suppliers::~TAdd_Suppliers() { Datamodule3->suppliers.beforeDelete.remove(deleteHook_); }

void TAdd_Suppliers::setupUi()
{
    setWindowTitle(QStringLiteral("Suppliers"));
    db::Query& suppliers = Datamodule3->suppliers;
    Navigator = new db::Navigator;
    Navigator->setDataset(&suppliers);
    // Other buttons, such as those that move between rows, commit nothing.
    Navigator->afterClick = [this](db::Navigator&, db::NavigatorButton button) {
        if (button == db::NavigatorButton::Post || button == db::NavigatorButton::Delete)
            save();
    };
    auto* form = new QFormLayout;
    const std::pair<const char*, const char*> fields[] = {
        {"Name", "NAME"},         {"Add 1", "ADD1"}, {"Add 2", "ADD2"},   {"Add 3", "ADD3"}, {"Add 4", "ADD4"},
        {"Postcode", "POSTCODE"}, {"Tel 1:", "TEL1"}, {"Tel 2:", "TEL2"}, {"Notes", "NOTES"}};
    for (const auto& [label, field] : fields) {
        auto* edit = new QLineEdit;
        db::bindField(&suppliers, QLatin1String(field), edit);
        form->addRow(QLatin1String(label), edit);
        // Only the first edit, the one for NAME, is kept.
        if (!NameEdit)
            NameEdit = edit;
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(Navigator);
}

// The change committed; the suppliers and the shared lists read again.
void TAdd_Suppliers::save()
{
    db::commitAndReopen(DataModule2->IBTransaction1, [] {
        DataModule2->ReopenLookups();
        db::Query& suppliers = Datamodule3->suppliers;
        if (!suppliers.isOpen())
            suppliers.open();
    });
}

}  // namespace billing
