/*
 * Turns a datagram into a path and a computer name, judges whether a path may be opened, and works
 * out the address and port to listen on. Bad input comes back as a value: parsing gives nullopt,
 * the refusal check gives a message, and the listen settings fall back with a warning. Parsing
 * looks at the text alone; openFileRefusal is what consults the disk, so a path that parsed must
 * still pass it.
 */
#include "core/openfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

std::optional<OpenFileRequest> parseOpenFileRequest(const QByteArray& datagram)
{
    // Splitting at line breaks and joining with nothing removes them, so a request broken over
    // several lines is read as one.
    QStringList lines = QString::fromLocal8Bit(datagram).split(QRegularExpression(QStringLiteral("[\r\n]")));
    const QString text = lines.join(QString());
    if (!text.contains(QLatin1String("ccFILENAME")))
        return std::nullopt;
    const int caret = text.indexOf(QLatin1Char('^'));
    const int star = text.indexOf(QLatin1Char('*'));
    if (caret < 0 || star < 0 || star < caret)
        return std::nullopt;
    // For "ccFILENAME^/srv/a.pdf*PC1" the caret is at 10 and the star at 21, so the path is the 10
    // characters from 11 and the computer is "PC1". An empty computer name is accepted, an empty
    // path is not.
    OpenFileRequest request;
    request.path = text.mid(caret + 1, star - caret - 1).trimmed();
    request.computer = text.mid(star + 1).trimmed();
    if (request.path.isEmpty())
        return std::nullopt;
    return request;
}

QString thisComputerName() { return QHostInfo::localHostName().left(15); }

namespace {

const QString FileNotFound = QStringLiteral("The specified file was not found.");
const QString PathNotFound = QStringLiteral("The specified path was not found.");
const QString AccessDenied = QStringLiteral("The operating system denied access to the specified file.");

// Types that run something when opened: programs, launchers and scripts.
bool runsSomething(const QMimeType& type)
{
    static const QStringList running = {
        QStringLiteral("application/x-executable"),     QStringLiteral("application/x-sharedlib"),
        QStringLiteral("application/x-desktop"),        QStringLiteral("application/x-shellscript"),
        QStringLiteral("application/x-ms-dos-executable"), QStringLiteral("application/x-msdownload"),
        QStringLiteral("application/x-msi"),            QStringLiteral("application/x-java-archive"),
        QStringLiteral("application/x-perl"),           QStringLiteral("text/x-python"),
        QStringLiteral("text/x-python3"),               QStringLiteral("application/x-ruby"),
        QStringLiteral("application/x-php"),            QStringLiteral("application/javascript"),
        QStringLiteral("text/javascript"),              QStringLiteral("application/x-appimage"),
    };
    // inherits() also matches types derived from a listed one, so the list need not name each
    // variant.
    return std::any_of(running.begin(), running.end(), [&](const QString& name) { return type.inherits(name); });
}

// A script announces itself by "#!" whatever its name.
bool startsAsScript(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(2) == "#!";
}

}  // namespace

QString openFileRefusal(const QString& path)
{
    // A request names a file by its full path; anything else names no folder.
    if (QDir::isRelativePath(path))
        return PathNotFound;
    const QFileInfo info(path);
    // The folder decides the message: with /a/b/c.pdf missing, an existing /a/b gives "file not
    // found", otherwise "path not found".
    if (!info.exists())
        return QFileInfo(info.absolutePath()).isDir() ? FileNotFound : PathNotFound;
    if (!info.isFile() || info.isExecutable() ||
        info.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0)
        return AccessDenied;
    const QMimeDatabase types;
    // Name and content are judged separately because either can give a program away: a script
    // called report.pdf looks harmless by extension, and its content has to reveal it.
    if (runsSomething(types.mimeTypeForFile(info, QMimeDatabase::MatchExtension)) ||
        runsSomething(types.mimeTypeForFile(info, QMimeDatabase::MatchContent)) || startsAsScript(path))
        return AccessDenied;
    return {};
}

ListenAddress singleInstanceAddress(const std::optional<QString>& address, const std::optional<QString>& port)
{
    ListenAddress listen{QHostAddress(QHostAddress::AnyIPv4), 5545, {}};
    const QString addressText = address.value_or(QString()).trimmed();
    if (addressText.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        listen.address = QHostAddress(QHostAddress::LocalHost);
    } else if (!addressText.isEmpty()) {
        const QHostAddress parsed(addressText);
        // Text that is no address must not leave the AnyIPv4 default standing, so it is replaced
        // by the loopback address.
        listen.address = parsed.isNull() ? QHostAddress(QHostAddress::LocalHost) : parsed;
        if (parsed.isNull())
            listen.warnings << QStringLiteral("SingleInstanceAddress \"%1\" is not an address: listening on 127.0.0.1 only")
                                   .arg(addressText);
    }
    if (port && !port->trimmed().isEmpty()) {
        bool ok = false;
        const int number = port->trimmed().toInt(&ok);
        // The range is checked before the cast because quint16 would wrap: 70000 would become port
        // 4464.
        if (ok && number >= 0 && number <= 65535)
            listen.port = quint16(number);
        else
            listen.warnings << QStringLiteral("SingleInstancePort \"%1\" is not a port: listening on 5545").arg(*port);
    }
    return listen;
}
