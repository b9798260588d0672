#pragma once

// Bringing in a practice from the program's previous version (3.6): its
// backup "kestrix.kxb", a ZIP archive of dBase tables, unpacked into a
// folder of its own; then the tables' rows copied into the connected
// practice as the mapping file "tablefields.txt" prescribes.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>

namespace db {
class Connection;
class Transaction;
}

namespace previousversion {

// ------------------------------------------------------------ the backup

// True for one plain folder name: not empty, no "/", "\" or drive colon,
// not "." or "..".
bool isPlainFolderName(const QString& name);

// Unpacks every file of the backup `archivePath` into `folder`, each under
// its base name, and marks each dBase table in the folder as having no
// production index. An archive holding a name that leads outside the folder
// is refused before anything is written; after any failure the files this
// call wrote are removed. Throws archive::ArchiveError; gives the files written.
QStringList unpackBackup(const QString& archivePath, const QString& folder);

// The folder of the tables for a folder chosen with the pump's "Search":
// its "tables" folder (beside the previous version's program, or made by
// the restorer), else the chosen folder itself.
QString tablesFolderIn(const QString& chosenFolder);

// ------------------------------------------------------------ the mapping

struct FieldPair {
    QString source;  // the dBase field
    QString target;  // the practice's column
};

// One table of the mapping file.
struct TableMapping {
    QString target;      // the practice's table ("GROUP_")
    QString sourceFile;  // its dBase file ("GROUP.DBF", else target + ".dbf")
    QList<FieldPair> pairs;
};

// The mapping file "tablefields.txt": tokens between blanks and line breaks.
// A token holding "###" opens a table, named by what follows its first
// three characters; each token inside is "SOURCE=TARGET"; a token holding
// "~~~~" closes the table, as does the end of the file; tokens outside
// tables are ignored. Read table by table, once.
class MappingFile {
public:
    // Throws std::runtime_error with the file's error when it cannot be read.
    explicit MappingFile(const QString& path);

    // The next table, or none at the end of the file.
    std::optional<TableMapping> next();

    // The program folder's "tablefields.txt".
    static QString defaultPath();

private:
    QStringList tokens_;
    int at_ = 0;
};

// ------------------------------------------------------------ the pump

// How much the connected practice holds already.
struct PracticeUse {
    qint64 clients = 0;
    qint64 treatments = 0;
    bool inUse() const { return clients > 0 || treatments > 0; }
};
PracticeUse practiceUse(db::Connection& connection);

struct PumpProgress {
    QString table;
    qint64 rowsRead = 0;
    qint64 records = 0;  // the records the dBase table declares
};

// Copies tables of the previous version into the connected practice on
// `transaction`. Rows go in with one prepared insert per table and are
// committed in batches; a row the database refuses is undone alone (the
// rows before and after it stay) and listed.
class DataPump {
public:
    DataPump(db::Connection& connection, db::Transaction& transaction);

    void setTablesFolder(const QString& folder) { folder_ = folder; }
    const QString& tablesFolder() const { return folder_; }
    // The practice's own settings stay: CONFIG is neither emptied nor filled.
    void setKeepSettings(bool keep) { keepSettings_ = keep; }

    void copyTable(const TableMapping& mapping);
    // The target table being copied (empty before the first).
    const QString& currentTable() const { return current_; }

    // Sets the generators from the keys now in use and works out again which
    // treatments are billed to a group or a health company. A statement that
    // fails is told to onStatementError and the next one runs; committed at
    // the end.
    void runFollowUps();

    // A row or a value that could not be copied ("Import Errors").
    std::function<void(const QString& line)> onImportError;
    // A table that could not be copied at all.
    std::function<void(const QString& line)> onTableSkipped;
    std::function<void(const QString& message)> onStatementError;
    // Told at the start of each table and every few hundred rows.
    std::function<void(const PumpProgress& progress)> onProgress;

    static constexpr int CommitRows = 50000;
    static constexpr int ProgressRows = 250;
    static const QStringList FollowUpStatements;

private:
    bool namesAreIdentifiers(const TableMapping& mapping);

    db::Connection& connection_;
    db::Transaction& transaction_;
    QString folder_;
    QString current_;
    bool keepSettings_ = false;
};

}  // namespace previousversion
