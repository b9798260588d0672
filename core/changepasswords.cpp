/*
 * Lists the users of the active server and changes the names and, if wanted, the password of the
 * one picked. Clicking a user copies its entry from users_ into the edits, and ModifyClick sends
 * the edits back through services(), which signs in with the main form's current name and
 * password. UserList shows users_ row for row, so the two must be filled together and in the same
 * order.
 */
#include "core/changepasswords.h"

#include "core/common.h"
#include "core/main.h"
#include "core/usersecurity.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TChangePasswords::TChangePasswords(Tmainform& main, QWidget* parent) : QDialog(parent), main_(main)
{
    setupUi();
    // The server has to be in its box before the users are listed, because services() reads it
    // from there.
    ServerEdit->setText(main_.GetActiveServer());
    ListUsers();
}

void TChangePasswords::setupUi()
{
    setObjectName(QStringLiteral("ChangePasswords"));
    setWindowTitle(QStringLiteral("Change Passwords"));
    ServerEdit = new QLineEdit;
    ServerEdit->setReadOnly(true);
    UserList = new QListWidget;
    connect(UserList, &QListWidget::itemClicked, this, &TChangePasswords::UserListClick);
    UserEdit = new QLineEdit;
    UserEdit->setReadOnly(true);
    const auto edit = [this] {
        auto* e = new QLineEdit;
        // textEdited fires for typing only, not for setText, so filling the boxes from the list
        // does not enable "Modify". The button is made further down, which works because this runs
        // only once the user types.
        connect(e, &QLineEdit::textEdited, this, [this] { ModifyButton->setEnabled(true); });
        return e;
    };
    FirstNameEdit = edit();
    MiddleNameEdit = edit();
    SurnameEdit = edit();
    // Typing a new password alone does not offer "Modify": it waits for the confirmation.
    NewPasswordEdit = new QLineEdit;
    NewPasswordEdit->setEchoMode(QLineEdit::Password);
    ConfirmPasswordEdit = edit();
    ConfirmPasswordEdit->setEchoMode(QLineEdit::Password);

    ModifyButton = new QPushButton(QStringLiteral("Modify"));
    ModifyButton->setEnabled(false);
    ExitButton = new QPushButton(QStringLiteral("Exit"));
    connect(ModifyButton, &QPushButton::clicked, this, &TChangePasswords::ModifyClick);
    connect(ExitButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* list = new QVBoxLayout;
    list->addWidget(new QLabel(QStringLiteral("Select Username From List")));
    list->addWidget(UserList);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Server"), ServerEdit);
    form->addRow(QStringLiteral("User"), UserEdit);
    form->addRow(QStringLiteral("First name"), FirstNameEdit);
    form->addRow(QStringLiteral("Middle Name"), MiddleNameEdit);
    form->addRow(QStringLiteral("Surname"), SurnameEdit);
    form->addRow(QStringLiteral("New password"), NewPasswordEdit);
    form->addRow(QStringLiteral("Confirm password"), ConfirmPasswordEdit);
    auto* top = new QHBoxLayout;
    top->addLayout(list);
    top->addLayout(form, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ModifyButton);
    buttons->addWidget(ExitButton);
    auto* layout = new QVBoxLayout(this);
    setMinimumWidth(640);
    layout->addLayout(top);
    layout->addLayout(buttons);
    // Without a help router the window works the same, only without its help page.
    if (main_.HelpRouter1)
        main_.HelpRouter1->attach(this, QStringLiteral("Change_Password.htm"));
}

db::Services TChangePasswords::services() const
{
    // Made afresh for each call, so a password changed in ModifyClick is used by the next one.
    return users::servicesOn(ServerEdit->text(), main_.UserName, main_.Password);
}

void TChangePasswords::ListUsers()
{
    UserList->clear();
    // Emptied before the call, so a failure leaves both lists empty instead of showing users from
    // an earlier listing.
    users_.clear();
    try {
        ui::BusyCursor busy;
        users_ = services().users();
    } catch (const std::exception& e) {
        ui::dialogs().warning(ExceptionMessage(e));
    }
    for (const db::ServerUser& user : users_)
        UserList->addItem(user.userName);
}

void TChangePasswords::UserListClick()
{
    const int row = UserList->currentRow();
    // The row is used as an index into users_, so having no current row (-1) or one past the end
    // must stop here.
    if (row < 0 || row >= int(users_.size()))
        return;
    const db::ServerUser& user = users_[size_t(row)];
    UserEdit->setText(user.userName);
    FirstNameEdit->setText(user.firstName);
    MiddleNameEdit->setText(user.middleName);
    SurnameEdit->setText(user.lastName);
}

void TChangePasswords::ModifyClick()
{
    const QString password = NewPasswordEdit->text();
    // An empty new password means that only the names change, so the confirmation is compared only
    // when there is one.
    if (!password.isEmpty() && password != ConfirmPasswordEdit->text()) {
        ui::dialogs().warning(QStringLiteral("\"New password\" and \"Confirm password\" do not match"));
        return;
    }
    if (UserEdit->text().isEmpty()) {
        ui::dialogs().warning(QStringLiteral("Please select a user from the list first."));
        return;
    }
    // Filled by position, so the order must stay user name, first, middle and last name as in
    // db::ServerUser. The names lose outer spaces; the password is sent exactly as typed.
    const db::ServerUser user{UserEdit->text(), FirstNameEdit->text().trimmed(), MiddleNameEdit->text().trimmed(),
                              SurnameEdit->text().trimmed()};
    try {
        ui::BusyCursor busy;
        // No value at all, as opposed to an empty string, marks the password as one to leave
        // alone.
        services().modifyUser(user, password.isEmpty() ? std::nullopt : std::optional<QString>(password));
    } catch (const std::exception& e) {
        ui::dialogs().warning(ExceptionMessage(e));
        // Leaving here keeps the typed values and the enabled "Modify", so the user can try again.
        return;
    }
    // The login's own new password is the one its next service calls and logins need.
    if (!password.isEmpty() && user.userName.compare(main_.UserName, Qt::CaseInsensitive) == 0)
        main_.Password = password;
    // Reached only after the server took the change: "Modify" waits for new typing and the
    // passwords do not stay in the window.
    ModifyButton->setEnabled(false);
    NewPasswordEdit->clear();
    ConfirmPasswordEdit->clear();
    // The list keeps the names as they now are.
    for (db::ServerUser& listed : users_) {
        // An exact match is enough because the name came from this list. The visible list shows
        // user names only, which cannot change here, so it needs no refill; clicking the user
        // again shows the new names.
        if (listed.userName == user.userName)
            listed = user;
    }
}
