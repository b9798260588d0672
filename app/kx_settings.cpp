// kx-settings: what scripts/run tells the program's per-user settings, through
// the program's own settings store (the same file, its lock, and every line
// it does not change kept as it was).
//
//   kx-settings first-practice <path>
//       offers <path> in the login's practice box, unless a practice is saved.

#include "core/connection.h"
#include "platform/settings/inifile.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    QTextStream err(stderr);
    if (args.size() != 2 || args[0] != QLatin1String("first-practice")) {
        err << "usage: kx-settings first-practice <path>\n";
        return 2;
    }
    try {
        if (practice::offerFirstPractice(args[1]))
            QTextStream(stdout) << "kx-settings: the login will offer " << args[1] << "\n";
    } catch (const settings::SettingsError& e) {
        err << "kx-settings: " << e.message() << "\n";
        return 1;
    }
    return 0;
}
