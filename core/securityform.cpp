/*
 * Collects a new server user's names and password and asks the chosen server to create the
 * account. The window builds itself in the constructor, with the add button off until something is
 * typed. Clicking it connects with the main window's own user name and password, not with the ones
 * entered, which belong to the new account.
 */
#include "core/securityform.h"

#include "core/common.h"
#include "core/main.h"
#include "core/usersecurity.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TSecurityForm::TSecurityForm(Tmainform& main, QWidget* parent) : QDialog(parent), main_(main)
{
    setupUi();
}

void TSecurityForm::setupUi()
{
    setObjectName(QStringLiteral("SecurityForm"));
    setWindowTitle(QStringLiteral("Kestrix Server Security"));
    const auto edit = [this] {
        // textEdited fires for typing but not for setText. That matters below, where "local" is
        // filled in before AddUserButton exists: a handler run at that point would use a null
        // pointer.
        auto* e = new QLineEdit;
        // Any change makes the user worth adding.
        connect(e, &QLineEdit::textEdited, this, [this] { AddUserButton->setEnabled(true); });
        return e;
    };
    UserNameEdit = edit();
    FirstNameEdit = edit();
    MiddleNameEdit = edit();
    SurnameEdit = edit();
    PasswordEdit = edit();
    PasswordEdit->setEchoMode(QLineEdit::Password);
    ServerEdit = edit();
    ServerEdit->setText(QStringLiteral("local"));

    AddUserButton = new QPushButton(QStringLiteral("Add User"));
    AddUserButton->setEnabled(false);
    AddUserButton->setDefault(true);
    CloseButton = new QPushButton(QStringLiteral("Close"));
    connect(AddUserButton, &QPushButton::clicked, this, &TSecurityForm::AddUserClick);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("User Name:"), UserNameEdit);
    form->addRow(QStringLiteral("First Name:"), FirstNameEdit);
    form->addRow(QStringLiteral("Middle Name:"), MiddleNameEdit);
    form->addRow(QStringLiteral("Surname:"), SurnameEdit);
    form->addRow(QStringLiteral("Password:"), PasswordEdit);
    form->addRow(QStringLiteral("Server"), ServerEdit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(AddUserButton);
    buttons->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    setMinimumWidth(420);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // The main window may have no help router, and the dialog then works without help.
    if (main_.HelpRouter1)
        main_.HelpRouter1->attach(this, QStringLiteral("Add_New_Kestrix_User.htm"));
}

void TSecurityForm::AddUserClick()
{
    try {
        // Scoped to the try block, so the normal cursor is back before a warning is shown.
        ui::BusyCursor busy;
        // The values go in by position, so their order must follow the fields of db::ServerUser:
        // user name, first, middle, surname. Names are trimmed; the password is passed exactly as
        // typed, since spaces may be part of it.
        const db::ServerUser user{UserNameEdit->text().trimmed(), FirstNameEdit->text().trimmed(),
                                  MiddleNameEdit->text().trimmed(), SurnameEdit->text().trimmed()};
        users::servicesOn(ServerEdit->text(), main_.UserName, main_.Password).addUser(user, PasswordEdit->text());
    } catch (const std::exception& e) {
        ui::dialogs().warning(ExceptionMessage(e));
    }
    accept();
}
