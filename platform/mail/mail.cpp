/*
 * Builds a mail message with a text body and attachments and hands it to an SMTP server through
 * libcurl. send checks the addresses, files and server first, then sets up the envelope, headers
 * and MIME parts, and blocks until the transfer ends. While it runs, two callbacks fill a shared
 * Session: one notes the server's first refusal, the other passes on progress. A failed transfer
 * is turned into a readable text from that Session and thrown as MailError. The header helpers
 * keep what they write in ASCII and break long values into folded lines.
 */
#include "platform/mail/mail.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>
#include <QUuid>

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace mail {

namespace {

// Encoded words hold at most 75 characters: "=?UTF-8?B?" and "?=" around 60
// characters of base64, which carry 45 bytes.
constexpr int WordBytes = 45;
// Longest plain header text kept on one line (lines end at 998 characters).
constexpr int PlainHeaderLength = 900;
// Characters of an RFC 2231 value per line.
constexpr int ContinuationLength = 60;

// Tabs and line breaks fall outside the range too, so a text holding them does not count as plain.
bool plainAscii(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    }
    return true;
}

// A text shown to the user with its control characters made visible.
QString shown(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('?');
    }
    return out;
}

// One deleter serves each libcurl type; the overload is picked by the pointer's type.
struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
template <class T>
using CurlPtr = std::unique_ptr<T, CurlDeleter>;

// A list of texts for libcurl; each append keeps the list whole.
class TextList {
public:
    void append(const QByteArray& text)
    {
        // On failure libcurl returns null and leaves the old list as it was, still owned by list_.
        curl_slist* grown = curl_slist_append(list_.get(), text.constData());
        if (!grown)
            throw MailError(QStringLiteral("Not enough memory to build the message"));
        // The grown list usually has the same head as the old one, so ownership is let go first; a
        // reset alone would free the list just extended.
        list_.release();
        list_.reset(grown);
    }
    curl_slist* get() const { return list_.get(); }

private:
    CurlPtr<curl_slist> list_;
};

void startLibrary()
{
    static std::once_flag once;
    // The global set-up must run once for the process, even when two threads send their first
    // message together.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What the session said, for the message of a failure: the server's first
// refusal and the recipient being given when it came (the farewell that
// follows a refusal does not replace them).
struct Session {
    qint64 estimate = 0;  // the message's size when the library cannot tell
    QString refusal;
    QString refusedRecipient;
    QString recipient;  // of the last "RCPT TO", while no later command was sent
    Progress progress;
    qint64 reported = -1;
};

int traceSession(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    auto* session = static_cast<Session*>(user);
    const QString text = QString::fromUtf8(data, qsizetype(size)).trimmed();
    if (text.isEmpty())
        return 0;
    if (type == CURLINFO_HEADER_IN) {
        // Of a reply with several lines, only the last is looked at.
        const QString reply = text.section(QLatin1Char('\n'), -1).trimmed();
        // SMTP replies starting with 4 are temporary refusals and those with 5 permanent ones.
        // Once a refusal is stored, later ones are ignored.
        if (session->refusal.isEmpty() && (reply.startsWith(QLatin1Char('4')) || reply.startsWith(QLatin1Char('5')))) {
            session->refusal = reply;
            // For "RCPT TO:<x>" the recipient is x, since the prefix is 8 characters long. Any
            // later command empties it, so a refusal of the message text is not blamed on the last
            // recipient.
            session->refusedRecipient = session->recipient;
        }
    } else if (type == CURLINFO_HEADER_OUT) {
        // Only the recipient is kept from what is sent: never a login.
        session->recipient = text.startsWith(QLatin1String("RCPT TO:"), Qt::CaseInsensitive)
                                 ? text.mid(8).remove(QLatin1Char('<')).remove(QLatin1Char('>'))
                                 : QString();
    }
    // libcurl expects 0 from this callback.
    return 0;
}

int reportProgress(void* user, curl_off_t, curl_off_t, curl_off_t total, curl_off_t sent)
{
    auto* session = static_cast<Session*>(user);
    // libcurl calls this many times without any change; only a new count is passed on. As reported
    // starts at -1, a first count of 0 gets through.
    if (session->progress && sent != session->reported) {
        session->reported = sent;
        // The total is 0 when libcurl does not know it. The estimate then stands in, raised to the
        // bytes sent if it was too low, so progress cannot pass the whole.
        const qint64 whole = total > 0 ? qint64(total) : std::max(session->estimate, qint64(sent));
        session->progress(qint64(sent), whole);
    }
    // Any other value would abort the transfer.
    return 0;
}

QByteArray serverUrl(const Account& account)
{
    QUrl url;
    url.setScheme(QStringLiteral("smtp"));
    url.setHost(account.host.trimmed());
    url.setPort(account.port);
    // The port is tested by itself as well, because the message needs the number as it was
    // entered.
    if (account.host.trimmed().isEmpty() || !url.isValid() || account.port < 1 || account.port > 65535)
        throw MailError(QStringLiteral("\"%1\" on port %2 is not a mail server this computer can reach")
                            .arg(shown(account.host))
                            .arg(account.port));
    return url.toEncoded();
}

void checkAddresses(const Message& message)
{
    // The addresses go into the envelope and the From and To headers as they stand, so this must
    // come before either is built: a line break in one would start a new header line.
    for (const QString& address : QStringList{message.from, message.to} + message.bcc) {
        const QString problem = addressProblem(address);
        if (!problem.isEmpty())
            throw MailError(problem);
    }
}

void checkAttachments(const Message& message)
{
    // Testing every file before connecting means a missing one stops the message before the server
    // hears of it.
    for (const QString& path : message.attachments) {
        const QFileInfo file(path);
        if (!file.isFile() || !file.isReadable())
            throw MailError(QStringLiteral("The attachment %1 cannot be read: it has been moved or deleted, "
                                           "or this computer may not read it. Nothing was sent.")
                                .arg(QDir::toNativeSeparators(path)));
    }
}

// About how many bytes the message takes on the wire: attachments grow by
// a third in base64 (with a line break every 76 characters), the text a
// little in quoted-printable.
qint64 estimatedSize(const Message& message)
{
    // Only progress uses this figure, so it may be rough. A file of 3000 bytes counts as 512 +
    // 3002 / 3 * 4 * 78 / 76 = 512 + 4105 = 4617, the 512 allowing for the part's headers.
    qint64 size = 2048 + message.subject.toUtf8().size() * 2 + message.body.toUtf8().size() * 11 / 10;
    for (const QString& path : message.attachments)
        size += 512 + (QFileInfo(path).size() + 2) / 3 * 4 * 78 / 76;
    return size;
}

QByteArray messageId(const QString& from)
{
    // Without an @ the section is the whole address, which the comparison below catches, and a
    // fixed name is used. Other domains are put in their ASCII form, as the header needs.
    const QString domain = from.section(QLatin1Char('@'), -1);
    return "<" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@" +
           (domain.isEmpty() || domain == from ? QByteArray("kestrix") : QUrl::toAce(domain)) + ">";
}

void addBody(curl_mime* mime, const QString& body)
{
    QString text = body;
    // Every kind of line end becomes a lone "\n" first and "\r\n" last. Going straight from "\n"
    // to "\r\n" would turn an existing "\r\n" into "\r\r\n".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    curl_mimepart* part = curl_mime_addpart(mime);
    const QByteArray bytes = text.toUtf8();
    // libcurl copies the bytes, so the local array may go when this returns.
    curl_mime_data(part, bytes.constData(), size_t(bytes.size()));
    curl_mime_type(part, "text/plain; charset=UTF-8");
    curl_mime_encoder(part, "quoted-printable");
}

void addAttachment(curl_mime* mime, const QString& path)
{
    curl_mimepart* part = curl_mime_addpart(mime);
    // Only the path is stored here; the contents are read while the message is sent, so the file
    // must stay in place until then.
    if (curl_mime_filedata(part, QFile::encodeName(path).constData()) != CURLE_OK)
        throw MailError(QStringLiteral("Not enough memory to attach %1").arg(path));
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    curl_mime_type(part, (type.isValid() ? type.name() : QStringLiteral("application/octet-stream")).toLatin1().constData());
    curl_mime_encoder(part, "base64");
    // The part's own disposition names the file in a form every reader
    // decodes, in place of the library's raw file name. The part takes the
    // list.
    const QByteArray disposition = "Content-Disposition: " + attachmentDisposition(QFileInfo(path).fileName());
    curl_slist* headers = curl_slist_append(nullptr, disposition.constData());
    if (!headers || curl_mime_headers(part, headers, 1) != CURLE_OK)
        throw MailError(QStringLiteral("Not enough memory to attach %1").arg(path));
}

QString failureText(CURLcode code, const char* errorBuffer, const Session& session, const Account& account)
{
    // The buffer holds the more exact text when libcurl wrote one; otherwise the code's general
    // text is used. It must start out zeroed for this test to work.
    const QString library = QString::fromUtf8(*errorBuffer ? errorBuffer : curl_easy_strerror(code));
    // Connection failures and timeouts are told first, whatever the server said before; a stored
    // refusal comes next, and libcurl's own text is the last resort.
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("Could not connect to the mail server %1 on port %2: %3")
            .arg(account.host)
            .arg(account.port)
            .arg(library);
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("The mail server %1 did not answer within %2 seconds: %3")
            .arg(account.host)
            .arg(account.timeoutSeconds)
            .arg(library);
    default:
        break;
    }
    // The recipient is empty when the refusal answered another command, and the wording below then
    // speaks of the message.
    if (!session.refusal.isEmpty() && !session.refusedRecipient.isEmpty())
        return QStringLiteral("The mail server refused the recipient %1:\r%2\rNothing was sent.")
            .arg(session.refusedRecipient, session.refusal);
    if (!session.refusal.isEmpty())
        return QStringLiteral("The mail server refused the message:\r%1\r(%2)").arg(session.refusal, library);
    return library;
}

}  // namespace

// An empty result means the address can be used. Its form is not checked: a text without an @
// passes.
QString addressProblem(const QString& address)
{
    if (address.isEmpty())
        return QStringLiteral("There is no email address entered");
    for (const QChar c : address) {
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return QStringLiteral("The email address \"%1\" holds blanks or control characters and cannot be used")
                .arg(shown(address));
    }
    return {};
}

QString cleanSubject(const QString& subject)
{
    QString out;
    out.reserve(subject.size());
    for (const QChar c : subject) {
        // Line breaks are control characters, so a subject cannot run on into a header of its own:
        // "a\r\nb" becomes "ab".
        if (c.category() != QChar::Other_Control)
            out += c;
    }
    return out;
}

QByteArray encodeHeaderText(const QString& text)
{
    // A plain text holding "=?" is encoded all the same, because a mail reader could take it for
    // an encoded word.
    if (plainAscii(text) && !text.contains(QLatin1String("=?")) && text.size() <= PlainHeaderLength)
        return text.toLatin1();
    QList<QByteArray> words;
    QByteArray word;
    // Going by code point keeps a character's bytes in one word, as each word must decode by
    // itself. Twenty "€" of 3 bytes each give a word of 15 (45 bytes) and one of 5.
    for (const uint codePoint : text.toUcs4()) {
        const QByteArray bytes = QString::fromUcs4(reinterpret_cast<const char32_t*>(&codePoint), 1).toUtf8();
        if (word.size() + bytes.size() > WordBytes) {
            words << word;
            word.clear();
        }
        word += bytes;
    }
    if (!word.isEmpty() || words.isEmpty())
        words << word;
    QByteArray out;
    for (const QByteArray& w : words) {
        // The line break and blank fold the header; readers drop the blank between two encoded
        // words, so the text joins up again.
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + w.toBase64() + "?=";
    }
    return out;
}

QByteArray attachmentDisposition(const QString& fileName)
{
    // A quote or backslash would need escaping inside the quoted form, so such names take the
    // percent-encoded one.
    const bool quotable = plainAscii(fileName) && !fileName.contains(QLatin1Char('"')) && !fileName.contains(QLatin1Char('\\'));
    if (quotable)
        return "attachment; filename=\"" + fileName.toLatin1() + "\"";
    const QByteArray encoded = fileName.toUtf8().toPercentEncoding("!#$&+^`|");
    if (encoded.size() <= ContinuationLength)
        return "attachment; filename*=UTF-8''" + encoded;
    // Long names go on in numbered pieces, never splitting an escape.
    QByteArray out = "attachment";
    int piece = 0;
    for (qsizetype at = 0; at < encoded.size(); ++piece) {
        qsizetype length = std::min<qsizetype>(ContinuationLength, encoded.size() - at);
        // An escape takes three characters. If a full piece of 60 would end with "%" as its last
        // character, percent + 3 is at + 62, past at + 60, so the length drops to 59 and the
        // escape opens the next piece. At most two characters are given up, so the loop moves on.
        if (const qsizetype percent = encoded.lastIndexOf('%', at + length - 1); percent >= at && percent + 3 > at + length)
            length = percent - at;
        // Only piece 0 names the character set; it holds for the pieces that follow.
        out += ";\r\n filename*" + QByteArray::number(piece) + "*=" + (piece == 0 ? "UTF-8''" : "") + encoded.mid(at, length);
        at += length;
    }
    return out;
}

void send(const Account& account, const Message& message, const Progress& progress)
{
    checkAddresses(message);
    checkAttachments(message);
    const QByteArray url = serverUrl(account);
    startLibrary();

    CurlPtr<CURL> curl(curl_easy_init());
    if (!curl)
        throw MailError(QStringLiteral("The mail library could not be started"));
    CURL* c = curl.get();
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Session session;
    session.progress = progress;
    session.estimate = estimatedSize(message);

    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp");
    // Keeps libcurl from using signals for its timeouts, which matters in a program with several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    // At least one second, because 0 would mean libcurl's default or no limit in the options
    // below.
    const long timeout = std::max(1, account.timeoutSeconds);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, timeout);
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeout);
    // Gives up when less than one byte a second moves for the whole timeout. There is no limit on
    // the total time, so a large message may take long as long as it keeps moving.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, timeout);
    // With startTls the session fails if the server does not offer TLS, instead of going on
    // without it.
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(account.startTls ? CURLUSESSL_ALL : CURLUSESSL_NONE));
    const QByteArray caFile = QFile::encodeName(account.caFile);
    // Without a file, libcurl keeps its default certificates.
    if (!account.caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    const QByteArray user = account.user.toUtf8();
    const QByteArray password = account.password.toUtf8();
    if (account.login) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    // The debug callback is called only in verbose mode, and the progress callback only with
    // NOPROGRESS off.
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, traceSession);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &session);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, reportProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &session);

    // The envelope: every recipient; the header names only the first.
    const QByteArray from = "<" + message.from.toUtf8() + ">";
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    // libcurl keeps a pointer to the list, not a copy, so the list must last until the transfer is
    // over.
    TextList recipients;
    for (const QString& address : QStringList{message.to} + message.bcc)
        recipients.append("<" + address.toUtf8() + ">");
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());

    TextList headers;
    headers.append("Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1());
    headers.append("From: " + message.from.toUtf8());
    headers.append("To: " + message.to.toUtf8());
    // The subject is cleaned before it is encoded; the other way round would strip the line breaks
    // that fold a long one.
    headers.append("Subject: " + encodeHeaderText(cleanSubject(message.subject)));
    headers.append("Message-ID: " + messageId(message.from));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    CurlPtr<curl_mime> mime(curl_mime_init(c));
    // The text goes in first, so that it is the part readers show as the message.
    addBody(mime.get(), message.body);
    for (const QString& path : message.attachments)
        addAttachment(mime.get(), path);
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());

    const CURLcode result = curl_easy_perform(c);
    if (result != CURLE_OK)
        throw MailError(failureText(result, errorBuffer, session, account));
    // The last whole may have been an estimate. With 4800 bytes sent of an estimated 5000, this
    // call gives 4800 of 4800, so a progress bar ends full.
    if (progress && session.reported >= 0)
        progress(session.reported, session.reported);  // all of it has gone
}

}  // namespace mail
