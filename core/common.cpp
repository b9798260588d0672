/*
 * Provides shared helpers: message boxes for exceptions, a prompt for a line of text, file tests,
 * deletion and copying, and the scrambling of a text. Failures travel in two ways:
 * DeleteFolderTree shows its own box and returns false, while CopyFileTo throws an EFileError
 * type, whose text ShowErrorMessage can show. The flags start false, and no function here touches
 * them.
 */
#include "core/common.h"

#include "core/inputwp.h"
#include "platform/db/error.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

bool PatientSelected = false;
bool TreatmentsOpen = false;
bool InvoicesOpen = false;
bool PaymentsOpen = false;
bool GroupInvoicesOpen = false;
bool InvoiceCreated = false;
bool PaymentMade = false;
bool TreatmentGiven = false;

QString ExceptionMessage(const std::exception& e)
{
    if (const auto* dbError = dynamic_cast<const db::Error*>(&e))
        return dbError->userText();
    if (const auto* fileError = dynamic_cast<const EFileError*>(&e))
        return fileError->message();
    return QString::fromUtf8(e.what());
}

void ShowErrorMessage(const std::exception& e) { ShowErrorMessage(ExceptionMessage(e)); }

void ShowErrorMessage(const QString& message) { ui::dialogs().info(message); }

bool InputTextQuery(const QString& caption, const QString& prompt, QString& text)
{
    TfrmWPInputQuery query;
    query.setWindowTitle(caption);
    query.Label1->setText(ui::displayText(prompt));  // a "\r" in the prompt is a line break
    const bool accepted = ui::execModal(query) == QDialog::Accepted;
    text = query.Edit1->text();
    return accepted;
}

bool HasFileAttributes(const QString& fileName, std::uint16_t mask)
{
    if (mask == 0)
        return true;
    const QFileInfo info(fileName);
    // The bits are rebuilt from what Qt reports, and faSysFile is never set, so a mask containing
    // it fails. A read-only plain file without a leading dot gets 0x20 | 0x01 = 0x21: mask 0x21 is
    // true, mask 0x11 is false.
    std::uint16_t attributes = 0;
    if (info.exists()) {
        if (info.isDir())
            attributes |= faDirectory;
        else
            attributes |= faArchive;
        if (!info.isWritable())
            attributes |= faReadOnly;
        if (info.fileName().startsWith(QLatin1Char('.')))
            attributes |= faHidden;
    }
    return (attributes & mask) == mask;
}

namespace {

bool isRootOrEmpty(const QString& path)
{
    if (path.trimmed().isEmpty())
        return true;
    const QFileInfo info(path);
    return info.absoluteFilePath() == QDir::rootPath() || QDir(info.absoluteFilePath()).isRoot();
}

int removeTree(const QString& path)
{
    const QFileInfo info(path);
    // exists() follows a link, so a link whose target is gone is found only by isSymLink(). The
    // next test sends a link to a folder on to QFile::remove, which removes the link and leaves
    // the folder it points to.
    if (!info.exists() && !info.isSymLink())
        return ENOENT;
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively() ? 0 : EACCES;
    return QFile::remove(path) ? 0 : EACCES;
}

}  // namespace

bool DeleteFolderTree(const QString& path)
{
    const int code = isRootOrEmpty(path) ? EINVAL : removeTree(path);
    if (code != 0)
        ui::dialogs().warning(QStringLiteral("Error: Code = ") + QString::number(code));
    return code == 0;
}

namespace {

// The destination as a full file path: a folder gets the source's name.
QString destinationFile(const QString& source, const QString& destination)
{
    QString target = destination;
    target.replace(QLatin1Char('\\'), QLatin1Char('/'));
    target = QFileInfo(target).absoluteFilePath();
    if (QFileInfo(target).isDir())
        target = QDir(target).filePath(QFileInfo(source).fileName());
    return target;
}

}  // namespace

void CopyFileTo(const QString& source, const QString& destination)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(source, in.errorString()));
    const QString target = destinationFile(source, destination);
    // QSaveFile writes to a temporary file and puts it in place on commit(); a throw before that
    // discards it and leaves an existing destination as it was.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(target, out.errorString()));
    constexpr qint64 BufferSize = 8192;
    char buffer[BufferSize];
    qint64 got = 0;
    // A read shorter than the buffer ends the loop; a file of exactly 8192 bytes takes a second
    // read, which returns 0.
    do {
        got = in.read(buffer, BufferSize);
        if (got < 0)
            throw EFOpenError(QStringLiteral("Cannot read file \"%1\". %2").arg(source, in.errorString()));
        if (got > 0 && out.write(buffer, got) != got)
            throw EWriteError(QStringLiteral("Cannot write file \"%1\". %2").arg(target, out.errorString()));
    } while (got == BufferSize);
    if (!out.commit())
        throw EWriteError(QStringLiteral("Cannot write file \"%1\". %2").arg(target, out.errorString()));
}

namespace {

// Characters from '!' to '~' turn by half the range; the same turn undoes it.
constexpr char16_t RangeFirst = u'!';
constexpr char16_t RangeLast = u'~';
constexpr int RangeWidth = RangeLast - RangeFirst + 1;
constexpr int HeaderOffset = 0x5A;
constexpr int MaxTail = 8;

// The 94 characters turn by 47, so two turns make a full circle; this needs an even width. 'a' is
// 64 places into the range, (64 + 47) % 94 = 17, which is '2'. Characters outside the range, such
// as spaces, stay as they are.
QString rotate(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u >= RangeFirst && u <= RangeLast)
            c = QChar(char16_t(RangeFirst + (u - RangeFirst + RangeWidth / 2) % RangeWidth));
    }
    return out;
}

}  // namespace

// The result is the high and low byte of the length, each shifted by 0x5A (90), then the turned
// text and 0 to 7 random characters. "abc" gives "Z]234" plus the tail, as 0 + 90 is 'Z' and 3 +
// 90 is ']'.
QString ScrambleText(const QString& text)
{
    const int length = int(text.size());
    QString out;
    out += QChar(char16_t(((length >> 8) + HeaderOffset) % 256));
    out += QChar(char16_t(((length & 0xFF) + HeaderOffset) % 256));
    out += rotate(text);
    QRandomGenerator random(QRandomGenerator::system()->generate());
    const int tail = int(random.bounded(MaxTail));
    for (int i = 0; i < tail; ++i)
        out += QChar(char16_t(RangeFirst + random.bounded(RangeWidth)));
    return out;
}

QString UnscrambleText(const QString& text)
{
    if (text.size() < 2)
        return {};
    // Adding 256 keeps the difference from going negative: length 200 is stored as 290 % 256 = 34,
    // and 34 - 90 + 256 gives 200 again. The length then cuts off the random tail.
    const int high = (text[0].unicode() - HeaderOffset + 256) % 256;
    const int low = (text[1].unicode() - HeaderOffset + 256) % 256;
    const int length = (high << 8) | low;
    return rotate(text.mid(2, length));
}
