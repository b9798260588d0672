/*
 * Inserts a row that ties a file's path to the current client. Browsing or typing fills the path,
 * and the first change enables Attach. AttachClick then makes the path absolute, has attachRefusal
 * check it, asks the user to confirm with the client's name, and only then runs the insert in the
 * dialog's own transaction. Each step can stop the one after it, so a refused or unconfirmed
 * document writes nothing.
 */
#include "clients/attachdocument.h"

#include "clients/attacheddocuments.h"
#include "clients/currentclient.h"
#include "core/datamod.h"
#include "core/openfile.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/textlimit.h"

#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

Tfrmattachdocument::Tfrmattachdocument(QWidget* parent) : Tfrmattachdocument(DataModule2->IBDatabase1, parent) {}

Tfrmattachdocument::Tfrmattachdocument(db::Connection& connection, QWidget* parent)
    : QDialog(parent), IBTransaction1(connection), IBSQL1(connection, &IBTransaction1)
{
    IBSQL1.setSQL(QStringLiteral("insert into documents(accnumber, DOCUMENT, DOCUMENTDESCRIPTION, COMPUTERNAME) "
                                 "VALUES(:ACCNUMBER, :DOCUMENT, :DOCUMENTDESCRIPTION,:COMPUTERNAME)"));
    setupUi();
}

void Tfrmattachdocument::setupUi()
{
    setWindowTitle(QStringLiteral("Attach document"));
    resize(620, 180);
    DocumentEdit = new QLineEdit;
    ui::limitCharacters(*DocumentEdit, DocumentPathLength);
    BrowseButton = new QPushButton(QStringLiteral("Browse for file"));
    DescriptionEdit = new QLineEdit;
    ui::limitCharacters(*DescriptionEdit, DocumentDescriptionLength);
    AttachButton = new QPushButton(QStringLiteral("Attach"));
    AttachButton->setEnabled(false);
    CloseButton = new QPushButton(QStringLiteral("Close"));
    StatusBar1 = new QStatusBar;
    StatusBar1->setSizeGripEnabled(false);
    connect(BrowseButton, &QPushButton::clicked, this, &Tfrmattachdocument::BrowseClick);
    // Any change enables the button, even one that empties the box, and nothing here disables it
    // again; AttachClick checks the path itself.
    connect(DocumentEdit, &QLineEdit::textChanged, this, [this] { AttachButton->setEnabled(true); });
    connect(AttachButton, &QPushButton::clicked, this, &Tfrmattachdocument::AttachClick);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* documentRow = new QHBoxLayout;
    documentRow->addWidget(DocumentEdit, 1);
    documentRow->addWidget(BrowseButton);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Document"), documentRow);
    form->addRow(QStringLiteral("Description"), DescriptionEdit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(AttachButton);
    buttons->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(StatusBar1);
}

void Tfrmattachdocument::BrowseClick()
{
    const QString path = ui::dialogs().openFile(QStringLiteral("Browse for file"), QDir::homePath(),
                                                QStringLiteral("All files|*.*"));
    // An empty answer leaves what was typed in place. Setting a different path fires textChanged,
    // which enables Attach.
    if (!path.isEmpty())
        DocumentEdit->setText(QDir::toNativeSeparators(path));
}

bool Tfrmattachdocument::AttachClick()
{
    // The full path, so that it names the same file wherever it is read.
    const QString typed = DocumentEdit->text().trimmed();
    // An empty box stays empty for attachRefusal to turn away. A relative name is resolved against
    // the working directory, so scan.pdf under C:\Work becomes C:\Work\scan.pdf, and the length
    // check counts the longer form.
    const QString path = typed.isEmpty() ? typed : QDir::toNativeSeparators(QFileInfo(typed).absoluteFilePath());
    const QString refusal = attachRefusal(path);
    if (!refusal.isEmpty()) {
        ui::dialogs().info(refusal);
        DocumentEdit->setFocus();
        return false;
    }
    QStringList name;
    // Blank parts are skipped so that no double spaces appear: Mr, nothing and Smith give Mr
    // Smith.
    for (const char* part : {"TITLE", "FIRST", "SURNAME"}) {
        const QString text = CurrentClientValue(QLatin1String(part)).toString().trimmed();
        if (!text.isEmpty())
            name << text;
    }
    const QString client = name.join(QLatin1Char(' '));
    if (ui::dialogs().question(QStringLiteral("Attach document ") + path + QStringLiteral(" to \r") + client +
                                   QStringLiteral("'s account?"),
                               ui::Buttons::YesNo) != ui::Answer::Yes)
        return false;
    const QVariant account = CurrentClientValue(QStringLiteral("ACCNUMBER"));
    // The lambda sets all four parameters before the insert runs; a failure makes the result
    // false, which is also what the caller gets.
    const bool attached = db::runInTransaction(IBTransaction1, [&] {
        IBSQL1.setParam(QStringLiteral("ACCNUMBER"), account);
        IBSQL1.setParam(QStringLiteral("DOCUMENT"), path);
        IBSQL1.setParam(QStringLiteral("DOCUMENTDESCRIPTION"), DescriptionEdit->text());
        IBSQL1.setParam(QStringLiteral("COMPUTERNAME"), thisComputerName());
        IBSQL1.execSQL();
    });
    // The boxes keep their text after a success, and the message is the sign that the row was
    // written.
    if (attached)
        StatusBar1->showMessage(path + QStringLiteral(" successfully attached"));
    return attached;
}
