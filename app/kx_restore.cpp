// The restore helper: restores a backup into this computer's engine in a
// process of its own, for the program (platform/db/restorehelper.h).

#include "platform/db/restorehelper.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    return db::restorehelper::helperMain();
}
