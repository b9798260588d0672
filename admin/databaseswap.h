#pragma once

// Putting a rebuilt or restored database file in the place of the live
// practice file. The new file is made beside the live one (so the swap is a
// rename on one drive); the live file is kept as ".BAK". At every moment the
// practice's own name holds one complete database, the old or the new, so a
// failure, or the program being killed, at any step leaves the practice
// openable.

#include <QString>

#include <functional>
#include <stdexcept>

namespace db {
class Connection;
}

namespace admin {

// A swap that did not happen; message() is for the user. The live file is
// as it was.
class SwapError : public std::runtime_error {
public:
    explicit SwapError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

class DatabaseSwap {
public:
    // The steps of a swap, told to onStep as each is reached.
    enum class Step { BackupLinked, Replaced, Done };

    explicit DatabaseSwap(const QString& liveFile);

    const QString& liveFile() const { return live_; }
    // The live file's name with the extension ".BAK".
    QString backupFile() const;

    // A file named `name` in the live file's folder.
    static QString siblingFile(const QString& liveFile, const QString& name);
    // The file a database name opens when the file lies on this computer (a
    // bare path, or a path through a server on this computer); empty for a
    // database on another computer.
    static QString fileOnThisComputer(const QString& databaseName);
    // `databaseName` with its file part replaced by `fileName`, reaching the
    // sibling file the same way (directly or through the same server).
    static QString siblingDatabaseName(const QString& databaseName, const QString& fileName);

    // Refuses (SwapError, InUseMessage) while another station is attached
    // (db::otherAttachments: a user who is not an administrator sees only
    // his own attachments).
    static void refuseWhileShared(db::Connection& connection);
    static const QString InUseMessage;

    // Gives `file` the owner, group and permissions of the live file, so
    // whoever opened the practice can open its replacement.
    void matchAccess(const QString& file) const;

    // Puts `replacement` (a complete database beside the live file) in the
    // live file's place and keeps the live file as ".BAK", replacing an
    // older ".BAK". Every connection to the live file must be closed first.
    // Throws SwapError, with the system's reason, when the practice could
    // not be replaced; the live file is then untouched.
    void replaceWith(const QString& replacement);
    // Set when the swap succeeded but the old file could not take the
    // ".BAK" name: says where it lies instead.
    const QString& notice() const { return notice_; }

    std::function<void(Step)> onStep;

private:
    void step(Step s) const
    {
        if (onStep)
            onStep(s);
    }

    QString live_;
    QString notice_;
};

}  // namespace admin
