#include "core/openfile.h"

#include <QFileInfo>
#include <QHostInfo>
#include <QRegularExpression>
#include <QStringList>

std::optional<OpenFileRequest> parseOpenFileRequest(const QByteArray& datagram)
{
    QStringList lines = QString::fromLocal8Bit(datagram).split(QRegularExpression(QStringLiteral("[\r\n]")));
    const QString text = lines.join(QString());
    if (!text.contains(QLatin1String("ccFILENAME")))
        return std::nullopt;
    const int caret = text.indexOf(QLatin1Char('^'));
    const int star = text.indexOf(QLatin1Char('*'));
    if (caret < 0 || star < 0 || star < caret)
        return std::nullopt;
    OpenFileRequest request;
    request.path = text.mid(caret + 1, star - caret - 1).trimmed();
    request.computer = text.mid(star + 1).trimmed();
    if (request.path.isEmpty())
        return std::nullopt;
    return request;
}

QString thisComputerName() { return QHostInfo::localHostName().left(15); }

QString openFileRefusal(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("The specified file was not found.");
    if (info.isDir())
        return QStringLiteral("The specified path was not found.");
    if (!info.isFile() || info.isExecutable())
        return QStringLiteral("The operating system denied access to the specified file.");
    return {};
}
