#pragma once

// The practice's e-mail without its windows: the account settings each user
// keeps (the password scrambled, in the user's own settings and never in
// the practice database) and the message the e-mail window sends to its
// recipient list.

#include "platform/mail/mail.h"

#include <QString>
#include <QStringList>

// Values of the per-user key SOFTWARE\KESTRIX\CURRENT.
struct EmailAccount {
    QString server;    // "ISPAccount": the SMTP server
    QString login;     // "ISPInfo": the account's log in
    QString address;   // "MyEmail": the sender's address
    QString password;  // "MyPassword", kept scrambled
    int port = 25;          // "ISPPort"
    bool startTls = false;  // "ISPStartTLS": the server asks for STARTTLS
    bool useLogin = false;  // "ISPLogin": the server asks for a log in

    // Whether the user has named a mail server.
    static bool configured();
    // What is stored; a value never saved reads empty (or as its default).
    static EmailAccount read();
    // Saves every value (creating the key); throws settings::SettingsError.
    void write() const;

    mail::Account mailAccount() const;
};

// The message for a recipient list: the first recipient is named in the
// header, every further one (in order) is a blind copy. Each address is
// taken without the blanks around it.
mail::Message composeEmail(const QStringList& recipients, const QString& from, const QString& subject,
                           const QString& body, const QStringList& attachments);

// The first reason the recipient list cannot be sent to, in words for an
// information box; empty when every address can be used.
QString recipientsProblem(const QStringList& recipients);
