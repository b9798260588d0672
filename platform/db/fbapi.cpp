#include "platform/db/fbapi.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace db::fb {

namespace {

// The embedded engine keeps its lock tables and mutexes in files of a folder
// shared by every process on the computer (/tmp/firebird). A process killed
// while it held one of them left the next attach of every other process
// waiting for ever. The engine of this process keeps them in a folder of its
// own instead, unless FIREBIRD_LOCK already names one. A database stays
// refused to a second process all the same: the engine locks the file itself.
void useOwnLockFolder()
{
    if (!qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        return;
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/kestrix-fblock-XXXXXX"));
    if (folder.isValid())
        qputenv("FIREBIRD_LOCK", QFile::encodeName(folder.path()));
}

}  // namespace

Firebird::IMaster* master()
{
    static Firebird::IMaster* instance = [] {
        useOwnLockFolder();
        return Firebird::fb_get_master_interface();
    }();
    return instance;
}

Firebird::IUtil* util()
{
    static Firebird::IUtil* instance = master()->getUtilInterface();
    return instance;
}

namespace {

// The server's text: one line per status entry, without the leading dashes.
QString formatMessage(const Firebird::IStatus* status)
{
    QByteArray buffer(4096, '\0');
    const unsigned length =
        util()->formatStatus(buffer.data(), buffer.size(), const_cast<Firebird::IStatus*>(status));
    buffer.truncate(int(length));
    QStringList lines = QString::fromUtf8(buffer).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString& line : lines) {
        if (line.startsWith(QLatin1Char('-')))
            line.remove(0, 1);
    }
    return lines.join(QLatin1Char('\n'));
}

// The GDS codes of the vector and the first string argument after isc_except,
// which is the name of a user exception.
void scanVector(const intptr_t* v, std::vector<intptr_t>& codes, QString& exceptionName)
{
    bool afterExcept = false;
    while (v && *v != isc_arg_end) {
        const intptr_t kind = v[0];
        const intptr_t value = v[1];
        if (kind == isc_arg_gds) {
            codes.push_back(value);
            if (value == isc_except)
                afterExcept = true;
        } else if (kind == isc_arg_string && afterExcept && exceptionName.isEmpty()) {
            exceptionName = QString::fromUtf8(reinterpret_cast<const char*>(value)).trimmed();
        } else if (kind == isc_arg_cstring) {
            v += 3;
            continue;
        }
        v += 2;
    }
}

}  // namespace

Error toError(const Firebird::IStatus* status)
{
    auto* s = const_cast<Firebird::IStatus*>(status);
    const intptr_t* vector = s->getErrors();
    std::vector<intptr_t> codes;
    QString exceptionName;
    scanVector(vector, codes, exceptionName);
    char state[6] = {0};
    fb_sqlstate(state, vector);
    const int sqlCode = int(isc_sqlcode(vector));
    return Error(formatMessage(status), sqlCode, std::move(codes), exceptionName,
                 QString::fromLatin1(state, 5));
}

}  // namespace db::fb
