// The mail path against a real SMTP server on 127.0.0.1: what arrives (the
// envelope, the headers, the body, the attachments byte for byte, blind
// copies in the envelope alone), and every way a message is refused or
// given up.

#include "platform/mail/mail.h"
#include "support/smtp_server.h"
#include "support/test_files.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using testing::SmtpServer;

namespace {

const QString Sender = QStringLiteral("reception@riverside-physio.example");

mail::Account account(const SmtpServer& server)
{
    // TLS and login are left at their defaults; startTlsAndLogin sets them on the account it gets
    // from here.
    mail::Account a;
    a.host = QStringLiteral("127.0.0.1");
    a.port = server.port();
    a.timeoutSeconds = 10;
    return a;
}

mail::Message message(const QString& to, const QStringList& bcc = {})
{
    mail::Message m;
    m.from = Sender;
    m.to = to;
    m.bcc = bcc;
    m.subject = QStringLiteral("Your appointment");
    m.body = QStringLiteral("See you on Monday.");
    return m;
}

// The MailError's text, or "sent" when nothing was thrown.
QString outcome(const mail::Account& account, const mail::Message& message)
{
    // Turns success and refusal alike into text, so a test can compare either with one expected
    // string. Only MailError is caught; another exception would end the test as a failure.
    try {
        mail::send(account, message);
        return QStringLiteral("sent");
    } catch (const mail::MailError& e) {
        return e.message();
    }
}

QStringList texts(const QJsonValue& array)
{
    // A value that is missing or is not an array gives an empty list, so a wrong reply shows up as
    // a failed comparison.
    QStringList out;
    for (const QJsonValue& v : array.toArray())
        out << v.toString();
    return out;
}

}  // namespace

class tst_Mail : public QObject {
    Q_OBJECT

private slots:
    void messageArrivesWhole();
    void refusedBeforeSending_data();
    void refusedBeforeSending();
    void subjectCannotStartAHeader();
    void refusedRecipientStopsTheMessage();
    void unreachableServer();
    void muteServerIsGivenUp();
    void startTlsAndLogin_data();
    void startTlsAndLogin();
};

void tst_Mail::messageArrivesWhole()
{
    SmtpServer server;
    QVERIFY2(server.problem().isEmpty(), qPrintable(server.problem()));
    QTemporaryDir dir;
    const QByteArray letter = "{\\rtf1\\ansi Dear Mrs Hale,\\par Thank you.\\par}";
    // Random-looking bytes include values that mail cannot carry as plain text. In base64 the
    // 70000 bytes become 93336 characters, which must be split over many lines.
    const QByteArray scan = testing::noise(70000, 7);  // binary, over several encoded lines
    // The umlauts, comma and quotation marks in the name all need encoding or quoting in a mail
    // header, and the name has to come back unchanged.
    const QString letterPath =
        testing::writeTestFile(dir.filePath(QStringLiteral("Brief für Frau Müller, \"Knie\".rtf")), letter);
    const QString scanPath = testing::writeTestFile(dir.filePath(QStringLiteral("scan.pdf")), scan);

    mail::Message m = message(QStringLiteral("ann.hale@example.org"),
                              {QStringLiteral("gp@surgery.example"), QStringLiteral("insurer@health.example")});
    // Long enough, and with enough characters outside ASCII, that it must be encoded and folded
    // over several header lines. It is compared below as one string, so a blank lost or added at a
    // fold would show.
    m.subject = QStringLiteral("Ihr Termin – Knie-Behandlung bei Müller & Söhne, bitte bestätigen Sie den neuen Termin "
                               "für nächste Woche (Physiotherapie)");
    m.body = QStringLiteral("Dear Mrs Hale,\nyour letter is attached.\n\nKind regards – Zoë\n");
    m.attachments = {letterPath, scanPath};
    // Starting from -1 makes the test fail if the progress callback is never called. Each call
    // overwrites the last, so the final report is what remains.
    qint64 lastSent = -1, lastTotal = -1;
    mail::send(account(server), m, [&](qint64 sent, qint64 total) {
        lastSent = sent;
        lastTotal = total;
    });

    const QList<QJsonObject> arrived = server.messages(1);
    QCOMPARE(arrived.size(), 1);
    const QJsonObject& got = arrived.first();
    QCOMPARE(got.value(QStringLiteral("from")).toString(), Sender);
    // The envelope holds the To address first and then the blind copies in the order given.
    QCOMPARE(texts(got.value(QStringLiteral("rcpt"))),
             (QStringList{QStringLiteral("ann.hale@example.org"), QStringLiteral("gp@surgery.example"),
                          QStringLiteral("insurer@health.example")}));
    QCOMPARE(SmtpServer::header(got, QStringLiteral("To")), QStringLiteral("ann.hale@example.org"));
    QCOMPARE(SmtpServer::header(got, QStringLiteral("From")), Sender);
    QCOMPARE(SmtpServer::header(got, QStringLiteral("Subject")), m.subject);
    QVERIFY(!SmtpServer::header(got, QStringLiteral("Date")).isEmpty());
    // Blind copies travel in the envelope alone.
    QVERIFY(SmtpServer::header(got, QStringLiteral("Bcc")).isEmpty());
    // The whole message is searched as well, because an address could leak into a header other
    // than Bcc.
    const QByteArray raw = SmtpServer::raw(got);
    QVERIFY(!raw.contains("gp@surgery.example"));
    QVERIFY(!raw.contains("insurer@health.example"));
    QCOMPARE(got.value(QStringLiteral("body")).toString(), m.body);

    const QJsonArray attachments = got.value(QStringLiteral("attachments")).toArray();
    QCOMPARE(attachments.size(), 2);
    const QJsonObject first = attachments.at(0).toObject();
    const QJsonObject second = attachments.at(1).toObject();
    QCOMPARE(first.value(QStringLiteral("filename")).toString(), QStringLiteral("Brief für Frau Müller, \"Knie\".rtf"));
    QCOMPARE(first.value(QStringLiteral("type")).toString(), QStringLiteral("application/rtf"));
    // Decoded before comparing, so the check is on the file's own bytes and not on how the
    // encoding was split into lines.
    QCOMPARE(QByteArray::fromBase64(first.value(QStringLiteral("data")).toString().toLatin1()), letter);
    QCOMPARE(second.value(QStringLiteral("filename")).toString(), QStringLiteral("scan.pdf"));
    QCOMPARE(second.value(QStringLiteral("type")).toString(), QStringLiteral("application/pdf"));
    QCOMPARE(QByteArray::fromBase64(second.value(QStringLiteral("data")).toString().toLatin1()), scan);

    // The progress ends with everything sent.
    QVERIFY(lastTotal > scan.size());
    // The total counts the encoded message and so exceeds the 70000 bytes of the scan. The last
    // report must have reached it.
    QCOMPARE(lastSent, lastTotal);
}

void tst_Mail::refusedBeforeSending_data()
{
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("bcc");
    QTest::addColumn<bool>("vanishedAttachment");
    // Only a part of the expected message, so a row does not depend on the wording around it.
    QTest::addColumn<QString>("refusal");

    const QString blanks = QStringLiteral("holds blanks or control characters and cannot be used");
    QTest::newRow("blank inside") << QStringLiteral("ann hale@example.org") << QString() << false << blanks;
    QTest::newRow("two addresses in one") << QStringLiteral("a@example.org;\tb@example.org") << QString() << false << blanks;
    // Copied as it stands into the RCPT TO command, this text would end that command and start a
    // second one with another recipient.
    QTest::newRow("command smuggled in a blind copy") << QStringLiteral("ann@example.org")
                                                      << QStringLiteral("x@example.org>\r\nRCPT TO:<evil@example.net")
                                                      << false << blanks;
    // The escape ends before "p", which is not a hexadecimal digit, so the text holds a single
    // control character followed by "ple".
    QTest::newRow("control character") << QStringLiteral("ann@exam\x01ple.org") << QString() << false << blanks;
    // An empty recipient has a message of its own, separate from the one for blanks.
    QTest::newRow("empty") << QString() << QString() << false << QStringLiteral("There is no email address entered");
    QTest::newRow("attachment gone") << QStringLiteral("ann@example.org") << QString() << true
                                     << QStringLiteral("has been moved or deleted");
}

void tst_Mail::refusedBeforeSending()
{
    QFETCH(QString, to);
    QFETCH(QString, bcc);
    QFETCH(bool, vanishedAttachment);
    QFETCH(QString, refusal);
    SmtpServer server;
    QVERIFY2(server.problem().isEmpty(), qPrintable(server.problem()));
    QTemporaryDir dir;
    // An empty column means no blind copies at all. A list holding one empty address would be a
    // different case.
    mail::Message m = message(to, bcc.isEmpty() ? QStringList() : QStringList{bcc});
    if (vanishedAttachment) {
        // The file is created and then removed, so the message holds the path of a file that did
        // exist.
        m.attachments << testing::writeTestFile(dir.filePath(QStringLiteral("letter.rtf")), "{\\rtf1 x}");
        QVERIFY(QFile::remove(m.attachments.first()));
    }
    const QString said = outcome(account(server), m);
    QVERIFY2(said.contains(refusal), qPrintable(said));
    // The error text alone would not show that the message stayed here, so the server is asked
    // too.
    QVERIFY(server.messages(0, 0).isEmpty());
}

void tst_Mail::subjectCannotStartAHeader()
{
    SmtpServer server;
    QVERIFY2(server.problem().isEmpty(), qPrintable(server.problem()));
    mail::Message m = message(QStringLiteral("ann@example.org"));
    // The line breaks would start two further headers if they were passed on. They are removed and
    // nothing is put in their place, so the three pieces run together into one subject.
    m.subject = QStringLiteral("Invoice\r\nBcc: evil@example.net\nX-Priority: 1");
    QCOMPARE(outcome(account(server), m), QStringLiteral("sent"));
    // value(0) gives an empty object if nothing arrived, so the next comparison fails instead of
    // reading past the end of the list.
    const QJsonObject got = server.messages(1).value(0);
    QCOMPARE(SmtpServer::header(got, QStringLiteral("Subject")), QStringLiteral("InvoiceBcc: evil@example.netX-Priority: 1"));
    QVERIFY(SmtpServer::header(got, QStringLiteral("Bcc")).isEmpty());
    QVERIFY(SmtpServer::header(got, QStringLiteral("X-Priority")).isEmpty());
    QCOMPARE(texts(got.value(QStringLiteral("rcpt"))), QStringList{QStringLiteral("ann@example.org")});
}

void tst_Mail::refusedRecipientStopsTheMessage()
{
    SmtpServer::Options options;
    // The refused address comes second, between two that the server would take, so the test also
    // covers a recipient already accepted when the refusal arrives.
    options.refuse = {QStringLiteral("moved.away@example.org")};
    SmtpServer server(options);
    QVERIFY2(server.problem().isEmpty(), qPrintable(server.problem()));
    const QString said = outcome(account(server), message(QStringLiteral("ann@example.org"),
                                                          {QStringLiteral("moved.away@example.org"),
                                                           QStringLiteral("gp@surgery.example")}));
    // A carriage return separates the program's own sentence from the server's reply, which begins
    // with 550, the SMTP code for a mailbox that is not available.
    QVERIFY2(said.startsWith(QStringLiteral("The mail server refused the recipient moved.away@example.org:\r550")),
             qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("Recipient address rejected")), qPrintable(said));
    // Nobody got it, so sending again to a mended list sends it once.
    QVERIFY(server.messages(0, 0).isEmpty());
}

void tst_Mail::unreachableServer()
{
    // A port on which nothing listens.
    QTcpServer probe;
    // Listening without naming a port lets the system choose one. It has to be read before close,
    // after which serverPort gives 0.
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    mail::Account a;
    a.host = QStringLiteral("127.0.0.1");
    a.port = port;
    a.timeoutSeconds = 5;
    const QString said = outcome(a, message(QStringLiteral("ann@example.org")));
    // Only the beginning is compared, since the reason after the colon may differ from one system
    // to another.
    QVERIFY2(said.startsWith(QStringLiteral("Could not connect to the mail server 127.0.0.1 on port %1: ").arg(port)),
             qPrintable(said));
}

void tst_Mail::muteServerIsGivenUp()
{
    // It takes the connection and never says a word.
    QTcpServer mute;
    // The connection succeeds, but in SMTP the server speaks first, and nothing here writes a
    // greeting. The client is left waiting for one.
    QVERIFY(mute.listen(QHostAddress::LocalHost));
    mail::Account a;
    a.host = QStringLiteral("127.0.0.1");
    a.port = mute.serverPort();
    a.timeoutSeconds = 1;
    QElapsedTimer clock;
    clock.start();
    const QString said = outcome(a, message(QStringLiteral("ann@example.org")));
    QVERIFY2(said.startsWith(QStringLiteral("The mail server 127.0.0.1 did not answer within 1 seconds: ")),
             qPrintable(said));
    // A generous limit for a timeout of one second: it shows that the wait ends without failing on
    // a slow machine.
    QVERIFY(clock.elapsed() < 10000);
}

void tst_Mail::startTlsAndLogin_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("result");
    QTest::newRow("right password") << QStringLiteral("s3cret!") << QStringLiteral("sent");
    // 535 is the SMTP reply for a failed login. The result is looked for inside the outcome, so
    // the surrounding text does not matter.
    QTest::newRow("wrong password") << QStringLiteral("guess") << QStringLiteral("535");
}

void tst_Mail::startTlsAndLogin()
{
    QFETCH(QString, password);
    QFETCH(QString, result);
    SmtpServer::Options options;
    options.startTls = true;
    options.login = QStringLiteral("reception");
    options.password = QStringLiteral("s3cret!");
    SmtpServer server(options);
    QVERIFY2(server.problem().isEmpty(), qPrintable(server.problem()));
    mail::Account a = account(server);
    a.startTls = true;
    a.login = true;
    a.user = QStringLiteral("reception");
    a.password = password;
    // The server's own certificate is given as the authority to check against, so that the client
    // can verify it without the system's list.
    a.caFile = server.certificate();
    const QString said = outcome(a, message(QStringLiteral("ann@example.org")));
    QVERIFY2(said.contains(result), qPrintable(said));
    if (result == QLatin1String("sent")) {
        const QJsonObject got = server.messages(1).value(0);
        // The server's record shows that the message came over TLS and after a login, which "sent"
        // alone would not prove.
        QVERIFY(got.value(QStringLiteral("tls")).toBool());
        QCOMPARE(got.value(QStringLiteral("login")).toString(), QStringLiteral("reception"));
    } else {
        // After a failed login the client must not go on to send the message without one.
        QVERIFY(server.messages(0, 0).isEmpty());
    }
}

// Nothing here opens a window, so a core application is enough and no display is needed.
QTEST_GUILESS_MAIN(tst_Mail)
#include "tst_mail.moc"
