/*
 * Moves the e-mail account between the user's settings and memory, and turns it and the window's
 * input into what the mail code takes. read() and write() mirror each other over the same seven
 * values, the password being unscrambled on the way in and scrambled on the way out. mailAccount()
 * and composeEmail() only convert; they send nothing.
 */
#include "letters/emailaccount.h"

#include "core/common.h"
#include "platform/settings/settings.h"

namespace {

const QString Server = QStringLiteral("ISPAccount");
const QString Login = QStringLiteral("ISPInfo");
const QString Address = QStringLiteral("MyEmail");
const QString Password = QStringLiteral("MyPassword");
const QString Port = QStringLiteral("ISPPort");
const QString StartTls = QStringLiteral("ISPStartTLS");
const QString UseLogin = QStringLiteral("ISPLogin");

}  // namespace

// A server name made only of blanks counts as none.
bool EmailAccount::configured()
{
    const settings::UserSettings key;
    return key.keyExists() && !key.readString(Server).trimmed().isEmpty();
}

EmailAccount EmailAccount::read()
{
    const settings::UserSettings key;
    EmailAccount account;
    account.server = key.readString(Server);
    account.login = key.readString(Login);
    account.address = key.readString(Address);
    account.password = UnscrambleText(key.readString(Password));
    account.port = key.readInt(Port, 25);
    account.startTls = key.readBool(StartTls);
    account.useLogin = key.readBool(UseLogin);
    return account;
}

void EmailAccount::write() const
{
    settings::UserSettings key;
    key.writeString(Server, server);
    key.writeString(Login, login);
    key.writeString(Address, address);
    key.writeString(Password, ScrambleText(password));
    key.writeInt(Port, port);
    key.writeBool(StartTls, startTls);
    key.writeBool(UseLogin, useLogin);
}

// The server name is trimmed here because read() keeps it as stored.
mail::Account EmailAccount::mailAccount() const
{
    mail::Account account;
    account.host = server.trimmed();
    account.port = port;
    account.startTls = startTls;
    account.login = useLogin;
    account.user = login;
    account.password = password;
    return account;
}

mail::Message composeEmail(const QStringList& recipients, const QString& from, const QString& subject,
                           const QString& body, const QStringList& attachments)
{
    mail::Message message;
    message.from = from.trimmed();
    // For recipients a, b and c, a becomes the To address and b and c go to bcc; an empty list
    // leaves both empty.
    for (qsizetype i = 0; i < recipients.size(); ++i) {
        if (i == 0)
            message.to = recipients[i].trimmed();
        else
            message.bcc << recipients[i].trimmed();
    }
    message.subject = mail::cleanSubject(subject);
    message.body = body;
    message.attachments = attachments;
    return message;
}

// An empty list also gives an empty answer, so the caller has to test for that itself. Addresses
// are trimmed as in composeEmail(), so the text checked is the text used.
QString recipientsProblem(const QStringList& recipients)
{
    for (const QString& recipient : recipients) {
        const QString problem = mail::addressProblem(recipient.trimmed());
        if (!problem.isEmpty())
            return problem;
    }
    return {};
}
