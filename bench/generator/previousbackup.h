#pragma once

#include <QString>

namespace bench {

// Writes what the previous version's backup of `practice` would be: for
// each table the mapping file names, a dBase table of its fields holding
// the practice's rows (each field the value of the column it fills), all
// packed into one ZIP archive at `backupPath` ("kestrix.kxb"). Gives the
// number of rows written; throws db::Error, dbf::Error or
// archive::ArchiveError.
qint64 writePreviousVersionBackup(const QString& practice, const QString& mappingFile, const QString& backupPath);

}  // namespace bench
