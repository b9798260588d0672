// Every test process starts with its own settings and the built program folder.

#include "diary/diarynet.h"
#include "platform/db/restorehelper.h"
#include "platform/net/sockets.h"
#include "platform/settings/settings.h"

#include <QTemporaryDir>

namespace {

struct TestEnvironment {
    QTemporaryDir settingsDir;

    TestEnvironment()
    {
        // Tests never read or write the user's own settings.
        if (qEnvironmentVariableIsEmpty("KX_SETTINGS_DIR"))
            qputenv("KX_SETTINGS_DIR", settingsDir.path().toUtf8());
        if (qEnvironmentVariableIsEmpty("KESTRIX_HOME"))
            qputenv("KESTRIX_HOME", QByteArray(KX_PROGRAM_DIR));
        // Test programs lie in a folder of their own, not beside the helpers.
        db::restorehelper::setFolder(QStringLiteral(KX_PROGRAM_DIR));
        // The single-instance listener takes a free loopback port, so test
        // processes running side by side never meet a running program.
        settings::UserSettings key;
        key.writeInt(QStringLiteral("SingleInstancePort"), 0);
        key.writeString(QStringLiteral("SingleInstanceAddress"), QStringLiteral("127.0.0.1"));
        // Diaries broadcast only on loopback, on ports of this process.
        DiaryNetSettings::useLoopback();
        // So do requests for documents of other stations.
        key.writeString(QStringLiteral("DocumentRequestAddress"), QStringLiteral("127.255.255.255"));
        if (const std::vector<quint16> ports = net::freeLoopbackPorts(1); !ports.empty())
            key.writeInt(QStringLiteral("DocumentRequestPort"), ports.front());
    }
};

TestEnvironment environment;

}  // namespace
