#pragma once

// Plain e-mail through an SMTP server: one message with a text body and
// attached files, to one recipient named in its header and blind copies that
// travel in the envelope alone. Sent with libcurl's SMTP client and MIME
// coder.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace mail {

// How the program reaches the mail server.
struct Account {
    QString host;
    int port = 25;
    bool startTls = false;  // the session must turn to TLS before anything is sent
    bool login = false;     // log in with the user name and password
    QString user;
    QString password;
    // A server that says nothing for this long is given up.
    int timeoutSeconds = 60;
    // Certificates trusted for TLS in place of the system's (a test server's own).
    QString caFile;
};

struct Message {
    QString from;
    QString to;        // the recipient the header names
    QStringList bcc;   // further recipients, never in a header
    QString subject;
    QString body;
    QStringList attachments;  // paths of the files sent with it
};

// A message that was not sent; what() is the text for the user.
class MailError : public std::runtime_error {
public:
    explicit MailError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// Why an address cannot be given to the server (empty when it can): an
// empty one, or one holding blanks or control characters, which would let
// a typed text add recipients or commands to the session.
QString addressProblem(const QString& address);

// The subject as sent: carriage returns, line feeds and other control
// characters taken out, so that it cannot start a header of its own.
QString cleanSubject(const QString& subject);

// A header's text: as it stands when it is plain printable ASCII, else as
// UTF-8 encoded words (RFC 2047) of at most 75 characters, folded onto
// lines of their own.
QByteArray encodeHeaderText(const QString& text);

// The Content-Disposition header of an attached file of this name: a quoted
// name when it is plain ASCII, else the UTF-8 form of RFC 2231.
QByteArray attachmentDisposition(const QString& fileName);

// Told how many bytes of the message have gone and how many there are.
using Progress = std::function<void(qint64 sent, qint64 total)>;

// Sends the message and returns once the server has taken it. Throws
// MailError, with the server's or the library's own words, when an address
// cannot be used, an attachment cannot be read, the server cannot be
// reached or stays silent for the account's time-out, or it refuses the
// sender, a recipient or the message; a refused recipient stops the whole
// message, so that nobody gets it twice when it is sent again.
void send(const Account& account, const Message& message, const Progress& progress = {});

}  // namespace mail
