#pragma once

// Internal to platform/archive: split ZIP volumes (".z01", ".z02", ... and
// the ".zip" last), laid out from a whole archive and joined back into one.
// The entries' bytes are copied as they are; only the central directory and
// the end records are rewritten with each entry's volume and offset.

#include <QString>
#include <QStringList>

#include <functional>

namespace archive::detail {

// Lays the whole archive `whole` out as `target`: one plain archive when it
// fits in the room of the first volume, else split volumes beside `target`.
// `room(disk)` gives the bytes volume `disk` (from 1) may take; `nextVolume`
// is asked before each volume is written and stops the work when it answers
// false. Each volume takes its name only when complete; on failure the
// volumes written are removed where they can still be reached.
void splitArchive(const QString& whole, const QString& target, const std::function<qint64(int disk)>& room,
                  const std::function<bool(int disk)>& nextVolume);

// True when `path` is the last volume of an archive spread over several.
bool isSplitArchive(const QString& path);

// Writes the archive whose last volume is `path` as one plain archive.
void joinArchive(const QString& path, const QString& output);

// The volumes of the archive whose last volume is `path`, first to last.
QStringList volumeFiles(const QString& path);

}  // namespace archive::detail
