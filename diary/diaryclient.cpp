/*
 * Builds a short entry form and adds one client to PATPER from it. SaveClick draws an account
 * number, inserts the row and commits, all in a transaction the dialog owns, then fills the output
 * members and accepts. A caller reads Saved after the dialog closes; it stays false on Cancel or
 * when no save succeeded.
 */
#include "diary/diaryclient.h"

#include "core/common.h"
#include "core/datamod.h"
#include "platform/ui/dialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

Tfrmdiaryclient::Tfrmdiaryclient(QWidget* parent)
    : QDialog(parent),
      IBTransaction1(DataModule2->IBDatabase1),
      newaccount(DataModule2->IBDatabase1, &IBTransaction1),
      addclient(DataModule2->IBDatabase1, &IBTransaction1)
{
    setObjectName(QStringLiteral("frmdiaryclient"));
    setWindowTitle(QStringLiteral("Kestrix Client Entry Form"));
    auto* form = new QFormLayout;
    const auto edit = [&](const char* label, int length) {
        auto* e = new QLineEdit;
        e->setMaxLength(length);
        form->addRow(QString::fromUtf8(label), e);
        return e;
    };
    // Lengths as the client's columns hold them.
    Title = edit("Title", 15);
    First = edit("First", 30);
    Middle = edit("Middle", 30);
    Surname = edit("Surname", 30);
    Add1 = edit("Add 1", 102);
    Add2 = edit("Add 2", 35);
    Add3 = edit("Add 3", 35);
    Add4 = edit("Add 4", 35);
    Postcode = edit("Postcode", 15);
    Tel = edit("Tel", 20);
    SaveButton = new QPushButton(QStringLiteral("Save client and add to diary"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SaveButton);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    SaveButton->setDefault(true);
    connect(SaveButton, &QPushButton::clicked, this, &Tfrmdiaryclient::SaveClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // A Firebird generator works outside transactions, so two stations cannot draw the same
    // number, and one drawn for a save that fails is skipped, not reused.
    newaccount.setSQL(QStringLiteral("select gen_id(gen_accnumber, 1) as newaccount from RDB$Database"));
    // Firebird turns the text 'NOW' into the current date and time when it is stored in a date
    // column.
    addclient.setSQL(QStringLiteral(
        "insert into PATPER (ACCNUMBER, TITLE, FIRST, MIDDLE, SURNAME, ADD1, ADD2, ADD3, ADD4, POSTCODE, TEL1, REG, "
        "EPISODE) values (:ACCNUMBER, :TITLE, :FIRST, :MIDDLE, :SURNAME, :ADD1, :ADD2, :ADD3, :ADD4, :POSTCODE, "
        ":TEL1, 'NOW', 1)"));
}

void Tfrmdiaryclient::SaveClick()
{
    // A blank surname is a question, not an error. Trimming serves this test alone: the texts are
    // stored as typed.
    if (Surname->text().trimmed().isEmpty() &&
        ui::dialogs().question(QStringLiteral("Are you sure you wish to add an empty surname?")) != ui::Answer::Yes) {
        Surname->setFocus();
        return;
    }
    try {
        IBTransaction1.ensureStarted();
        newaccount.open();
        const int account = int(newaccount.field(QStringLiteral("NEWACCOUNT")).asInteger());
        newaccount.close();
        const std::pair<const char*, QLineEdit*> values[] = {
            {"TITLE", Title}, {"FIRST", First}, {"MIDDLE", Middle}, {"SURNAME", Surname},   {"ADD1", Add1},
            {"ADD2", Add2},   {"ADD3", Add3},   {"ADD4", Add4},     {"POSTCODE", Postcode}, {"TEL1", Tel}};
        addclient.setParam(QStringLiteral("ACCNUMBER"), account);
        // The names in the table must match the parameters of addclient; ACCNUMBER is set apart
        // because it comes from the generator.
        for (const auto& [column, edit] : values)
            addclient.setParam(QLatin1String(column), edit->text());
        addclient.execSQL();
        IBTransaction1.commit();
        // Set after the commit, so the outputs never describe a client that was rolled back.
        Saved = true;
        NewAccount = account;
        NewFirst = First->text();
        NewSurname = Surname->text();
        accept();
    } catch (const std::exception& e) {
        // The exception may come from starting the transaction, when there is nothing to roll
        // back. The dialog stays open with its entries, and another try draws a new number.
        if (IBTransaction1.active())
            IBTransaction1.rollback();
        ui::dialogs().message(ExceptionMessage(e));
    }
}
