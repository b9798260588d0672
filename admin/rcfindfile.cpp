/*
 * Searches folder trees for names that match a mask, with a stack of waiting folders in place of
 * recursion. FindFiles takes Roots in order and hands them one at a time to walk, which appends
 * its matches to the caller's list. Stop and the loops share stopped_, which is looked at between
 * folders and between roots, so the folder being read is always finished first.
 */
#include "admin/rcfindfile.h"

#include "admin/painting.h"
#include "platform/ui/modal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
#include <set>
#include <utility>

#include <sys/stat.h>

namespace {

// A folder as the file system knows it, whatever the path it was reached by.
struct FolderId {
    dev_t device = 0;
    ino_t inode = 0;
    auto operator<=>(const FolderId&) const = default;
};

// lstat looks at the entry itself, so a symbolic link to a folder answers false here. Device and
// inode together identify the folder whatever path leads to it.
bool folderId(const QString& path, FolderId& id)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    id = {info.st_dev, info.st_ino};
    return true;
}

bool isMountedDrive(const QString& rootPath)
{
    // The closing slash matters: /mnt/usb counts, while /mnt itself or /mntdata does not.
    for (const char* place : {"/media/", "/mnt/", "/run/media/"}) {
        if (rootPath.startsWith(QLatin1String(place)))
            return true;
    }
    return false;
}

}  // namespace

TRCFindFile::TRCFindFile() : Roots(standardRoots()) {}

QStringList TRCFindFile::standardRoots()
{
    const QString home = QDir(QDir::homePath()).absolutePath();
    QStringList roots{home};
    const QDir homes(QStringLiteral("/home"));
    for (const QFileInfo& other : homes.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name)) {
        if (other.absoluteFilePath() != home && other.isReadable())
            roots << other.absoluteFilePath();
    }
    QStringList drives;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (volume.isValid() && volume.isReady() && isMountedDrive(volume.rootPath()))
            drives << volume.rootPath();
    }
    drives.sort();
    return roots + drives;
}

void TRCFindFile::FindFiles(const QString& mask)
{
    Files.clear();
    FindFiles(Files, mask);
}

void TRCFindFile::FindFiles(QStringList& list, const QString& mask)
{
    // A Stop from before this call is forgotten; one during it also skips the remaining roots.
    stopped_ = false;
    for (const QString& root : std::as_const(Roots)) {
        if (stopped_ || QCoreApplication::closingDown())
            return;
        ui::BusyCursor busy;
        walk(root, list, mask);
    }
}

void TRCFindFile::walk(const QString& root, QStringList& list, const QString& mask)
{
    FolderId rootId;
    if (!folderId(root, rootId))
        return;
    // Kept for one root only: when two roots overlap on the same drive, a file in the shared part
    // is added once for each.
    std::set<FolderId> seen{rootId};
    KeepPainted keepPainted;
    // Last in, first out: with a and b waiting, the subfolders of a go on top of b, so all of a is
    // done before b.
    std::vector<QString> pending{QDir(root).absolutePath()};
    const auto hidden = QDir::Hidden | QDir::System | QDir::NoSymLinks;
    while (!pending.empty() && !stopped_ && !QCoreApplication::closingDown()) {
        const QDir folder(pending.back());
        pending.pop_back();
        for (const QFileInfo& file : folder.entryInfoList({mask}, QDir::Files | hidden, QDir::Name | QDir::IgnoreCase))
            list << file.absoluteFilePath();
        const QFileInfoList subfolders =
            folder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | hidden, QDir::Name | QDir::IgnoreCase);
        // Pushed last first, so that the first in name order is walked next.
        for (auto it = subfolders.crbegin(); it != subfolders.crend(); ++it) {
            FolderId id;
            if (SkippedFolders.contains(it->fileName(), Qt::CaseInsensitive) ||
                !folderId(it->absoluteFilePath(), id) || id.device != rootId.device || !seen.insert(id).second)
                continue;
            pending.push_back(it->absoluteFilePath());
        }
        keepPainted();
    }
}
