/*
 * Runs a Python mail server as a child process and reads back what it took. The constructor blocks
 * until the script prints its port or fails, leaving either a port or a problem text. From then on
 * the two sides meet only in the temporary folder, where the script leaves one JSON file a message
 * and messages() polls for them. The child's open standard input keeps it alive, so the destructor
 * closes that first and kills only if this does not help.
 */
#include "smtp_server.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>

namespace testing {

namespace {

// Debian's interpreter, where python3-aiosmtpd is installed, before any
// other on the path.
QString python()
{
    return QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                  : QStringLiteral("python3");
}

bool makeCertificate(const QString& folder, QString* problem)
{
    QProcess openssl;
    // The address stands in subjectAltName as an IP entry because TLS clients check the host
    // against that. Without a passphrase on the key (-nodes) the server can load it unattended.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                   QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                   QStringLiteral("-keyout"), folder + QStringLiteral("/key.pem"), QStringLiteral("-out"),
                   folder + QStringLiteral("/cert.pem")});
    // A missing openssl also ends up here, since waitForFinished fails when the program never
    // started.
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
        *problem = QStringLiteral("openssl could not make a certificate: ") + QString::fromLocal8Bit(openssl.readAllStandardError());
        return false;
    }
    return true;
}

}  // namespace

SmtpServer::SmtpServer(const Options& options)
{
    QStringList arguments = {QStringLiteral(KX_SOURCE_DIR "/tests/support/smtp_server.py"), dir_.filePath(QStringLiteral("mail"))};
    QDir(dir_.path()).mkpath(QStringLiteral("mail"));
    for (const QString& address : options.refuse)
        arguments << QStringLiteral("--refuse") << address;
    if (!options.login.isEmpty())
        arguments << QStringLiteral("--login") << options.login + QLatin1Char(':') + options.password;
    if (options.startTls) {
        // Returning here leaves the process unstarted and the port 0; the destructor then has
        // nothing to stop.
        if (!makeCertificate(dir_.path(), &problem_))
            return;
        arguments << QStringLiteral("--tls") << certificate() << dir_.filePath(QStringLiteral("key.pem"));
    }
    // Python's warnings go to standard error, and mixed into the output they could stand before
    // the READY line.
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start(python(), arguments);
    const QDeadlineTimer deadline(30000);
    QByteArray output;
    // The line may come in pieces, so output gathers until its end; a child that exits early ends
    // the wait before the 30 seconds are up.
    while (!output.contains('\n') && !deadline.hasExpired() && process_.state() != QProcess::NotRunning) {
        process_.waitForReadyRead(200);
        output += process_.readAllStandardOutput();
    }
    if (output.startsWith("READY ")) {
        // "READY 40123\n" loses its first six characters and the line end, giving 40123.
        port_ = quint16(output.mid(6).trimmed().toUInt());
        return;
    }
    problem_ = QStringLiteral("the test mail server did not start (is python3-aiosmtpd installed? run scripts/setup): ") +
               QString::fromLocal8Bit(output + process_.readAllStandardError());
}

SmtpServer::~SmtpServer()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.closeWriteChannel();  // it stops when its input ends
    if (!process_.waitForFinished(10000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

QList<QJsonObject> SmtpServer::messages(int count, int waitMs) const
{
    const QDeadlineTimer deadline(waitMs);
    const QDir folder(dir_.filePath(QStringLiteral("mail")));
    QStringList files;
    for (;;) {
        // Sorting by name gives the oldest first only as long as the script's file names sort in
        // order of arrival.
        files = folder.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
        // With a count of 0 this returns at once; after the deadline the list may be shorter than
        // asked, so callers check its size.
        if (files.size() >= count || deadline.hasExpired())
            break;
        // No event loop runs during the sleep, so a sender working asynchronously on this thread
        // would not get on.
        QThread::msleep(50);
    }
    QList<QJsonObject> out;
    for (const QString& name : files) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            out << QJsonDocument::fromJson(file.readAll()).object();
    }
    return out;
}

QString SmtpServer::header(const QJsonObject& message, const QString& name)
{
    for (const QJsonValue& pair : message.value(QStringLiteral("headers")).toArray()) {
        const QJsonArray entry = pair.toArray();
        if (entry.at(0).toString().compare(name, Qt::CaseInsensitive) == 0)
            return entry.at(1).toString();
    }
    return {};
}

QByteArray SmtpServer::raw(const QJsonObject& message)
{
    return QByteArray::fromBase64(message.value(QStringLiteral("raw")).toString().toLatin1());
}

}  // namespace testing
