/*
 * Offers a tree of keys and values on top of one INI file: a key is a section named by its full
 * path, such as A\B, and the root is the section "". Reads go through currentFile(), which keeps
 * one parsed copy for the process and compares the file's stamp on each call. Changes go through
 * changeFile(), which takes a lock, reads the file anew, applies a small function, saves and then
 * refreshes that copy. The typed methods only convert to and from text and rest on read() and
 * writeString().
 */
#include "platform/settings/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QtDebug>

#include <sys/stat.h>

#include <algorithm>
#include <tuple>

namespace settings {

namespace {

constexpr QChar kSeparator = u'\\';
constexpr int kLockWaitMs = 5000;

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString normalisedPath(const QString& path)
{
    return path.split(kSeparator, Qt::SkipEmptyParts).join(kSeparator);
}

QString parentPath(const QString& path)
{
    const qsizetype last = path.lastIndexOf(kSeparator);
    return last < 0 ? QString() : path.left(last);
}

bool isSameOrBelow(const QString& section, const QString& key)
{
    // The separator is part of the prefix, so A\B counts as below A while AB does not.
    return key.isEmpty() || sameName(section, key)
        || section.startsWith(key + kSeparator, Qt::CaseInsensitive);
}

// Whether the key exists among these sections: its own, or one of a subkey.
bool hasKey(const QStringList& sections, const QString& key)
{
    // The root exists even when the file has no sections.
    return key.isEmpty() || std::any_of(sections.begin(), sections.end(), [&](const QString& section) {
               return isSameOrBelow(section, key);
           });
}

// What identifies one version of the file: saving renames a new file over the
// old one, so the inode changes with every save, even within one clock tick.
using FileStamp = std::tuple<bool, ino_t, off_t, time_t, long>;

FileStamp stampOf(const QString& path)
{
    struct stat info {};
    // A missing file gives a stamp whose first field is false, so creating or removing the file
    // counts as a change.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {true, info.st_ino, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
}

// The one parsed copy that the UserSettings objects share; it stays empty until the first read or
// save.
struct CachedFile {
    QString path;
    FileStamp stamp;
    std::optional<IniFile> file;
};

CachedFile& cache()
{
    static CachedFile cached;
    return cached;
}

// The file as it is on disk now, read again only when it changed. A file
// that cannot be read gives no values (and a warning) rather than stopping
// the window that asks; writing it will report the fault.
const IniFile& currentFile()
{
    const QString path = UserSettings::filePath();
    // The stamp is taken before reading. If the file is replaced in between, the cached stamp is
    // the older one and the next call reads again.
    const FileStamp stamp = stampOf(path);
    CachedFile& cached = cache();
    if (!cached.file || cached.path != path || cached.stamp != stamp) {
        try {
            cached.file.emplace(path);
        } catch (const SettingsError& error) {
            qWarning().noquote() << error.message();
            cached.file.emplace(QString());
        }
        cached.path = path;
        cached.stamp = stamp;
    }
    return *cached.file;
}

// Reads the file afresh under the lock, applies `change` and saves the file
// when `change` reports that it changed something. Returns that report.
template <typename Change>
bool changeFile(Change change)
{
    const QString path = UserSettings::filePath();
    const QString folder = QFileInfo(path).absolutePath();
    // The lock file lies in this folder, so the folder has to exist before the lock is tried.
    if (!QDir().mkpath(folder))
        throw SettingsError(QStringLiteral("Cannot create the settings folder %1").arg(folder));
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.tryLock(kLockWaitMs))
        throw SettingsError(QStringLiteral("The settings file %1 is locked by another program").arg(path));

    // Reading only once the lock is held takes in what another program has just saved; starting
    // from the cached copy would undo it. An unreadable file throws here, before anything is
    // written over it.
    IniFile file(path);
    if (!change(file))
        return false;
    file.save();
    // This still runs under the lock, so the stamp belongs to the file just saved and the next
    // read need not parse it. When save() throws, the cached copy is left alone.
    CachedFile& cached = cache();
    cached.path = path;
    cached.stamp = stampOf(path);
    cached.file = std::move(file);
    return true;
}

}  // namespace

UserSettings::UserSettings(const QString& keyPath) : keyPath_(normalisedPath(keyPath))
{
}

QString UserSettings::filePath()
{
    // The variable is read on each call, and currentFile() compares paths too, so a new folder
    // takes effect at the next read.
    QString folder = qEnvironmentVariable("KX_SETTINGS_DIR");
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/kestrix");
    return QDir(folder).filePath(QStringLiteral("usersettings.ini"));
}

bool UserSettings::keyExists() const
{
    return hasKey(currentFile().sections(), keyPath_);
}

void UserSettings::createKey()
{
    // A key also exists through its subkeys: with only [A\B] in the file, creating A adds no
    // section.
    if (keyExists())
        return;
    changeFile([&](IniFile& file) {
        file.addSection(keyPath_);
        return true;
    });
}

bool UserSettings::deleteKey()
{
    if (keyPath_.isEmpty())
        throw SettingsError(QStringLiteral("The root of the settings cannot be deleted"));
    return changeFile([&](IniFile& file) {
        bool removed = false;
        for (const QString& section : file.sections()) {
            // eraseSection() stands before the "||" because it must run for each match; the other
            // way round, the first success would skip the rest.
            if (isSameOrBelow(section, keyPath_))
                removed = file.eraseSection(section) || removed;
        }
        // The parent stays, as a registry key outlives its subkeys.
        const QString parent = parentPath(keyPath_);
        // If [A\B] was the only section, deleting it would take A away too, so [A] is added. When
        // the parent is the root, hasKey() is true and no header is written.
        if (removed && !hasKey(file.sections(), parent))
            file.addSection(parent);
        return removed;
    });
}

QStringList UserSettings::subKeyNames() const
{
    const QString prefix = keyPath_.isEmpty() ? QString() : keyPath_ + kSeparator;
    QStringList names;
    for (const QString& section : currentFile().sections()) {
        if (section.isEmpty() || !section.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        // Only the next part of the path is taken: below A, the section A\B\C yields B even
        // without a section A\B. Several sections can share that part, hence the test for repeats.
        const QString name = section.mid(prefix.size()).section(kSeparator, 0, 0);
        if (!names.contains(name, Qt::CaseInsensitive))
            names << name;
    }
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

UserSettings UserSettings::subKey(const QString& name) const
{
    // At the root this text starts with a separator, which the constructor drops. The name may
    // itself be a path of several parts.
    return UserSettings(keyPath_ + kSeparator + name);
}

bool UserSettings::valueExists(const QString& name) const
{
    return read(name).has_value();
}

QStringList UserSettings::valueNames() const
{
    return currentFile().keys(keyPath_);
}

bool UserSettings::deleteValue(const QString& name)
{
    // This spares the lock and the fresh read when there is nothing to delete. The final result
    // comes from the locked copy, so it is false if another program removed the value first.
    if (!valueExists(name))
        return false;
    return changeFile([&](IniFile& file) { return file.deleteKey(keyPath_, name); });
}

std::optional<QString> UserSettings::read(const QString& name) const
{
    const IniFile& file = currentFile();
    // The empty optional marks a missing value and keeps it apart from one that exists but is
    // empty.
    if (!file.valueExists(keyPath_, name))
        return std::nullopt;
    return file.readString(keyPath_, name);
}

QString UserSettings::readString(const QString& name, const QString& fallback) const
{
    return read(name).value_or(fallback);
}

int UserSettings::readInt(const QString& name, int fallback) const
{
    bool ok = false;
    const int value = readString(name).toInt(&ok);
    return ok ? value : fallback;
}

bool UserSettings::readBool(const QString& name, bool fallback) const
{
    const QString text = readString(name);
    if (sameName(text, QStringLiteral("true")))
        return true;
    if (sameName(text, QStringLiteral("false")))
        return false;
    // Any number but 0 is true, so 2 and -1 are. Other words, and the empty text of a missing
    // value, give the fallback.
    bool ok = false;
    const int number = text.toInt(&ok);
    return ok ? number != 0 : fallback;
}

double UserSettings::readDouble(const QString& name, double fallback) const
{
    bool ok = false;
    const double value = readString(name).toDouble(&ok);
    return ok ? value : fallback;
}

QDate UserSettings::readDate(const QString& name, const QDate& fallback) const
{
    const QDate value = QDate::fromString(readString(name), Qt::ISODate);
    return value.isValid() ? value : fallback;
}

QDateTime UserSettings::readDateTime(const QString& name, const QDateTime& fallback) const
{
    const QDateTime value = QDateTime::fromString(readString(name), Qt::ISODateWithMs);
    return value.isValid() ? value : fallback;
}

QByteArray UserSettings::readBytes(const QString& name, const QByteArray& fallback) const
{
    // read() is used here because an empty stored text is a valid empty array, and only a missing
    // value may give the fallback at this point.
    const std::optional<QString> text = read(name);
    if (!text)
        return fallback;
    // One wrong character fails the whole decoding, so the caller gets the fallback and not a
    // shortened array.
    const auto decoded = QByteArray::fromBase64Encoding(text->toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : fallback;
}

void UserSettings::writeString(const QString& name, const QString& value)
{
    // An unchanged value costs no lock and no save. The second test is needed for empty texts: a
    // missing value also reads as "", yet writing "" must still create it.
    if (readString(name) == value && valueExists(name))
        return;
    changeFile([&](IniFile& file) {
        file.writeString(keyPath_, name, value);
        return true;
    });
}

void UserSettings::writeInt(const QString& name, int value)
{
    writeString(name, QString::number(value));
}

void UserSettings::writeBool(const QString& name, bool value)
{
    writeString(name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void UserSettings::writeDouble(const QString& name, double value)
{
    // This picks the shortest text that reads back as the same double, so 0.1 is stored as 0.1.
    writeString(name, QString::number(value, 'g', QLocale::FloatingPointShortest));
}

void UserSettings::writeDate(const QString& name, const QDate& value)
{
    // An invalid date becomes empty text, which readDate() turns into its fallback.
    writeString(name, value.toString(Qt::ISODate));
}

void UserSettings::writeDateTime(const QString& name, const QDateTime& value)
{
    writeString(name, value.toString(Qt::ISODateWithMs));
}

void UserSettings::writeBytes(const QString& name, const QByteArray& value)
{
    // Base64 may end in "=", which a value can hold without quotes.
    writeString(name, QString::fromLatin1(value.toBase64()));
}

}  // namespace settings
