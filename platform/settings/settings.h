#pragma once

#include "platform/settings/inifile.h"
#include "platform/settings/paths.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace settings {

// The per-user key every window keeps its own settings under.
inline const QString kCurrentKey = QStringLiteral("SOFTWARE\\KESTRIX\\CURRENT");

// One key of the per-user settings, arranged as the registry was: keys with
// backslash-separated paths ("SOFTWARE\KESTRIX\CURRENT", "\Software\waitinglist")
// holding named values and subkeys. Key paths and value names match without
// regard to letter case; a key exists once created, even without values, and
// stays when its last value is deleted.
//
// All keys live in one INI file (one section per key, named by its path) in
// the user's configuration folder, or in $KX_SETTINGS_DIR when set. Every read
// sees the file as it is on disk; every write is saved at once, under a lock,
// so another running copy of the program sees it. Writes throw SettingsError.
class UserSettings {
public:
    explicit UserSettings(const QString& keyPath = kCurrentKey);

    // Without leading, trailing or doubled backslashes.
    const QString& keyPath() const { return keyPath_; }

    bool keyExists() const;
    // Creates the key and its parents when missing.
    void createKey();
    // Removes the key with its values and subkeys; returns whether it existed.
    bool deleteKey();
    // Names of the direct subkeys, sorted without regard to case.
    QStringList subKeyNames() const;
    UserSettings subKey(const QString& name) const;

    bool valueExists(const QString& name) const;
    // Names as first written, in the order written.
    QStringList valueNames() const;
    bool deleteValue(const QString& name);

    // A missing value, or one that does not read as the type asked for,
    // gives the fallback.
    QString readString(const QString& name, const QString& fallback = {}) const;
    int readInt(const QString& name, int fallback = 0) const;
    bool readBool(const QString& name, bool fallback = false) const;
    double readDouble(const QString& name, double fallback = 0) const;
    QDate readDate(const QString& name, const QDate& fallback = {}) const;
    QDateTime readDateTime(const QString& name, const QDateTime& fallback = {}) const;
    QByteArray readBytes(const QString& name, const QByteArray& fallback = {}) const;

    // Each creates the key when missing and keeps the spelling of a value
    // name already there.
    void writeString(const QString& name, const QString& value);
    void writeInt(const QString& name, int value);
    void writeBool(const QString& name, bool value);
    void writeDouble(const QString& name, double value);
    void writeDate(const QString& name, const QDate& value);
    void writeDateTime(const QString& name, const QDateTime& value);
    void writeBytes(const QString& name, const QByteArray& value);

    // The file that holds every key.
    static QString filePath();

private:
    std::optional<QString> read(const QString& name) const;

    QString keyPath_;
};

}  // namespace settings
