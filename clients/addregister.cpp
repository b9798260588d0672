/*
 * Builds one dialog from a description and sends its eight boxes to a stored procedure. Inputs
 * fixes the order that ties everything together: the same index picks the parameter name, its
 * width, the caption and the line edit. OKClick runs the procedure in a transaction, then reopens
 * the shared list named by the description so that the new row appears there. The two classes at
 * the end differ just in the description they pass.
 */
#include "clients/addregister.h"

#include "platform/ui/dialogs.h"
#include "platform/ui/textlimit.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// The procedures' inputs, in the order of the boxes, with the widths of the
// columns they fill (the same in GROUP_ and HEALTHCO).
const std::pair<const char*, int> Inputs[8] = {{"NAME", 40}, {"ADD1", 35},     {"ADD2", 35}, {"ADD3", 35},
                                               {"ADD4", 35}, {"POSTCODE", 15}, {"TEL1", 20}, {"TEL2", 20}};

}  // namespace

const AddRegisterDescription& AddGroupDescription()
{
    // Static because the dialog keeps a reference to the description, not a copy.
    static const AddRegisterDescription description{
        "TAdd_Group",
        "Add a Group",
        "ADD_GROUP",
        {"Group Name:", "Address line 1:", "Address 2:", "Address 3:", "Address 4:", "Post Code", "Telephone", "Fax"},
        &TDataModule2::GetGroups,
        true};
    return description;
}

const AddRegisterDescription& AddHealthCoDescription()
{
    // emptyPeriod is left out and so stays false: this procedure is called without PERIOD.
    static const AddRegisterDescription description{
        "TAddHealthCo",
        "Add new Health Company",
        "INSERT_HEALTHCO",
        {"Name:", "Address 1:", "Address 2:", "Address 3:", "Address 4:", "Post code:", "Telephone:", "Fax:"},
        &TDataModule2::GetHealthCos};
    return description;
}

TAddRegisterRow::TAddRegisterRow(const AddRegisterDescription& description, QWidget* parent)
    : QDialog(parent),
      IBTransaction1(DataModule2->IBDatabase1),
      IBStoredProc1(DataModule2->IBDatabase1, &IBTransaction1),
      description_(description)
{
    setObjectName(QLatin1String(description.windowClass));
    setWindowTitle(QLatin1String(description.caption));
    IBStoredProc1.setProcedureName(QLatin1String(description.procedure));

    auto* form = new QFormLayout;
    for (int i = 0; i < 8; ++i) {
        Edits[i] = new QLineEdit;
        Edits[i]->setObjectName(QLatin1String(Inputs[i].first));
        ui::limitCharacters(*Edits[i], Inputs[i].second);
        // Two spare characters beyond the limit: the 40-character name box is at least 42 average
        // characters wide.
        Edits[i]->setMinimumWidth(Edits[i]->fontMetrics().averageCharWidth() * (Inputs[i].second + 2));
        form->addRow(QLatin1String(description.labels[i]), Edits[i]);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &TAddRegisterRow::OKClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void TAddRegisterRow::OKClick()
{
    const bool added = db::runInTransaction(IBTransaction1, [this] {
        IBStoredProc1.clearParams();
        for (int i = 0; i < 8; ++i)
            IBStoredProc1.setParam(QLatin1String(Inputs[i].first), Edits[i]->text());
        if (description_.emptyPeriod)
            IBStoredProc1.setParam(QStringLiteral("PERIOD"), QString());
        IBStoredProc1.execProc();
    });
    // The row is in the database by now, so a failed refresh gets its own message and undoes
    // nothing. After a failed call the list is left as it was.
    if (added) {
        try {
            // The member pointer picks GetGroups or GetHealthCos on the shared module.
            db::Query& list = DataModule2->*description_.lookup;
            list.close();
            list.open();
        } catch (const std::exception& e) {
            ui::dialogs().info(db::errorText(e));
        }
    }
    accept();
}

TAdd_Group::TAdd_Group(QWidget* parent) : TAddRegisterRow(AddGroupDescription(), parent) {}

TAddHealthCo::TAddHealthCo(QWidget* parent) : TAddRegisterRow(AddHealthCoDescription(), parent) {}
