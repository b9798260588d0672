#pragma once

#include "support/temp_practice.h"

#include <QString>
#include <QStringList>

namespace testing {

// A temporary program folder (KESTRIX_HOME) for its lifetime: the built
// master database in "default", an empty "DATA" folder, both reachable by
// the loopback server's user. Files the program writes beside itself (data
// folder backups, daily copies) land here, not in the build.
class ProgramFolder {
public:
    ProgramFolder();
    ~ProgramFolder();
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    QString path() const { return dir_.path(); }
    QString filePath(const QString& relative) const { return dir_.filePath(relative); }

    // A practice file in DATA copied from the master, with its settings row
    // at the program's version and the rows of `seed`.
    QString makePractice(const QString& fileName, const QStringList& seed = {});

    // Runs statements on a database file in one committed transaction.
    static void exec(const QString& path, const QStringList& statements);

private:
    SharedTempDir dir_;
};

}  // namespace testing
