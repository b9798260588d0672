#pragma once

#include <QString>
#include <QStringList>

// Finds files by name where a user keeps them: below each of its roots, by
// default the home folders and the mounted drives, in that order. Each root
// is walked folder by folder (a folder's matching files, then its subfolders
// depth first, both in name order). A symbolic link is never followed and
// the walk never leaves the root's own drive, so system folders such as
// /proc and /sys and links that loop back are never entered. The windows
// stay painted while it searches.
class TRCFindFile {
public:
    TRCFindFile();

    // Where the search looks; standardRoots() unless set.
    QStringList Roots;
    // Folder names (any letter case) that are not entered.
    QStringList SkippedFolders;
    // The paths the last search without a list of its own found.
    QStringList Files;

    // Adds the full path of every file whose name matches `mask` (wildcards
    // "*" and "?", any letter case) to `list`.
    void FindFiles(QStringList& list, const QString& mask);
    // The same into Files, which is cleared first.
    void FindFiles(const QString& mask);
    // Ends the search under way after the folder it is in.
    void Stop() { stopped_ = true; }

    // The user's home folder, the other home folders in /home, and every
    // drive mounted under /media, /mnt or /run/media.
    static QStringList standardRoots();

private:
    void walk(const QString& root, QStringList& list, const QString& mask);

    bool stopped_ = false;
};
