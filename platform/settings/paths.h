#pragma once

#include <QString>

namespace settings {

// The program folder, where the files "beside the program" live: $KESTRIX_HOME
// when set, otherwise the folder of the executable.
QString programDir();

// A file or folder in the program folder, given as a relative path with "/"
// or "\" ("DATA\demo.gdb", "default\kestrixmaster.gdb"). Each part that exists
// is matched without regard to letter case (an exact match first); from the
// first part that does not exist on, the path is taken as written.
QString programFile(const QString& relativePath);

// The same below any folder.
QString pathIn(const QString& folder, const QString& relativePath);

}  // namespace settings
