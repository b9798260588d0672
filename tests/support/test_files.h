#pragma once

#include <QByteArray>
#include <QString>

namespace testing {

// Writes `data` to `path`, making its folder when missing; returns the path.
// A file that cannot be written fails the test run at once.
QString writeTestFile(const QString& path, const QByteArray& data);

// The whole file, or "<missing>" when it cannot be read.
QByteArray readTestFile(const QString& path);

// `size` bytes that do not compress, the same for the same seed.
QByteArray noise(int size, quint32 seed);

}  // namespace testing
