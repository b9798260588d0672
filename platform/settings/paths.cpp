/*
 * Finds files whose names may be spelled in another letter case than on disk. programFile() hands
 * programDir() to pathIn(), which walks the relative path part by part and asks existingEntry()
 * for the real spelling of each.
 */
#include "platform/settings/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace settings {

namespace {

// The entry of `folder` named `name` in any letter case, or an empty text.
QString existingEntry(const QString& folder, const QString& name)
{
    if (QFileInfo::exists(folder + u'/' + name))
        return name;
    // Sorting by name makes the choice among several spellings the same each time.
    const QStringList entries = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return {};
}

}  // namespace

QString pathIn(const QString& folder, const QString& relativePath)
{
    QString path = folder;
    bool matching = true;
    // Empty parts are dropped, so a leading "\" still leads below the folder.
    const QStringList parts = QString(relativePath).replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        // Once a part is missing, matching stays false: with only "data" present, DATA\Demo.gdb
        // gives data/Demo.gdb.
        const QString found = matching ? existingEntry(path, part) : QString();
        matching = !found.isEmpty();
        path += u'/' + (matching ? found : part);
    }
    return QDir::cleanPath(path);
}

QString programDir()
{
    const QString home = qEnvironmentVariable("KESTRIX_HOME");
    if (!home.isEmpty())
        return QDir(home).absolutePath();
    // applicationDirPath() needs an application object; without one the current folder is used.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

QString programFile(const QString& relativePath)
{
    return pathIn(programDir(), relativePath);
}

}  // namespace settings
