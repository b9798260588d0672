#pragma once

// A real mail server on 127.0.0.1 for the tests (Debian's python3-aiosmtpd),
// started on a free port for the test's lifetime and stopped with it. It
// keeps what each message brought as Python's own e-mail parser read it.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testing {

class SmtpServer {
public:
    struct Options {
        QStringList refuse;  // recipients refused at RCPT
        QString login;       // with a password: the session must log in
        QString password;
        bool startTls = false;  // the session must turn to TLS first (a certificate of its own)
    };

    SmtpServer() : SmtpServer(Options{}) {}
    explicit SmtpServer(const Options& options);
    ~SmtpServer();
    SmtpServer(const SmtpServer&) = delete;
    SmtpServer& operator=(const SmtpServer&) = delete;

    // Empty once it listens; else why it could not start.
    const QString& problem() const { return problem_; }
    quint16 port() const { return port_; }
    // The certificate it shows, for the sender to trust (with startTls).
    QString certificate() const { return dir_.filePath(QStringLiteral("cert.pem")); }

    // The messages taken so far, oldest first, waiting up to `waitMs` for
    // there to be at least `count`. Each holds "from", "rcpt", "headers"
    // ([name, value] pairs as decoded), "body", "attachments" ("filename",
    // "type", "data" in base64), "raw" (the message as sent, in base64),
    // "login" and "tls".
    QList<QJsonObject> messages(int count = 0, int waitMs = 10000) const;

    // The decoded value of a message's header (the first of that name).
    static QString header(const QJsonObject& message, const QString& name);
    static QByteArray raw(const QJsonObject& message);

private:
    QTemporaryDir dir_;
    QProcess process_;
    quint16 port_ = 0;
    QString problem_;
};

}  // namespace testing
