#pragma once

// A restore into this computer's own engine, run in a helper process.
//
// The engine reads the backup file inside the process that runs the job,
// and a damaged file can crash it (a blob whose segment is longer than the
// largest the file declares for it, for one) or make it ask on the console
// for the file's "next volume". Run in a process of its own neither reaches
// the program: a crash is a restore that failed, and the helper has no
// console and no input to ask on. A restore through a server runs in the
// server's own process and needs no helper.
//
// The helper is the program "kx-restore" beside the program. It reads its
// job from its input, runs it and writes the service's lines and the
// outcome back on its output; what the engine itself writes goes nowhere.

#include <QString>

namespace db {

struct RestoreOptions;
struct ServiceOutput;

namespace restorehelper {

// The folder the helper lies in: the program's own unless set (programs run
// from another folder of the build, as the tests are, set it).
void setFolder(const QString& folder);
QString program();

// Runs the restore in the helper, relaying each line to `output` as it
// comes and stopping the helper when `output` says so. Throws db::Error with
// the service's own message as the restore would, and also for a helper
// that stopped without an outcome (the engine crashed) or could not start;
// ServiceCancelled when stopped.
void run(const QString& userName, const QString& password, const RestoreOptions& options,
         const ServiceOutput& output);

// The helper's own work: its main() calls this and returns what it returns.
int helperMain();

}  // namespace restorehelper

}  // namespace db
