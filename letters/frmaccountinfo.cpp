/*
 * Edits the one stored e-mail account: the constructor reads it into the boxes, and SaveClick
 * builds a new account from all of them and writes it back. Nothing is stored before Save, so
 * Cancel leaves the account as it was. A failure on either side arrives as a std::exception and is
 * shown as a message.
 */
#include "letters/frmaccountinfo.h"

#include "letters/emailaccount.h"
#include "platform/ui/dialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

const QString Unknown = QStringLiteral("[Unknown]");

QLineEdit* box(const QString& value)
{
    auto* edit = new QLineEdit(value);
    // A placeholder shows only while the box is empty and is not part of text(), so a value never
    // saved is written back as empty, not as "[Unknown]".
    edit->setPlaceholderText(Unknown);
    edit->setMinimumWidth(260);
    return edit;
}

}  // namespace

TAccountInfo::TAccountInfo(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Your ISP connection information"));
    EmailAccount account;
    // When the read throws, the assignment does not happen: `account` keeps its defaults and the
    // dialog still opens, ready to be filled in again.
    try {
        account = EmailAccount::read();
    } catch (const std::exception& e) {
        ui::dialogs().info(QString::fromUtf8(e.what()));
    }
    ServerEdit = box(account.server);
    LoginEdit = box(account.login);
    AddressEdit = box(account.address);
    PasswordEdit = box(account.password);
    PasswordEdit->setEchoMode(QLineEdit::Password);
    PortSpin = new QSpinBox;
    // The range comes before the value: a new QSpinBox ends at 99 and would cut a port of 587 down
    // to 99.
    PortSpin->setRange(1, 65535);
    PortSpin->setValue(account.port);
    StartTlsCheck = new QCheckBox(QStringLiteral("The server asks for STARTTLS (an encrypted connection)"));
    StartTlsCheck->setChecked(account.startTls);
    LoginCheck = new QCheckBox(QStringLiteral("The server asks me to log in with the log in and password"));
    LoginCheck->setChecked(account.useLogin);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Your ISP SMTP server:"), ServerEdit);
    form->addRow(QStringLiteral("Port:"), PortSpin);
    form->addRow(QString(), StartTlsCheck);
    form->addRow(QString(), LoginCheck);
    form->addRow(QStringLiteral("Your ISP account log in:"), LoginEdit);
    form->addRow(QStringLiteral("Password:"), PasswordEdit);
    form->addRow(QStringLiteral("Your email address:"), AddressEdit);

    auto* buttons = new QDialogButtonBox;
    buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &TAccountInfo::SaveClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void TAccountInfo::SaveClick()
{
    EmailAccount account;
    // Server and address lose stray spaces at the ends; log in and password are taken exactly as
    // typed, as a space may belong to them.
    account.server = ServerEdit->text().trimmed();
    account.login = LoginEdit->text();
    account.address = AddressEdit->text().trimmed();
    account.password = PasswordEdit->text();
    account.port = PortSpin->value();
    account.startTls = StartTlsCheck->isChecked();
    account.useLogin = LoginCheck->isChecked();
    try {
        account.write();
    } catch (const std::exception& e) {
        ui::dialogs().info(QString::fromUtf8(e.what()));
        return;
    }
    accept();
}
