#pragma once

#include <QCoreApplication>
#include <QFileInfo>
#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <QTcpServer>

namespace velmora::testing {

// The velmora-server built beside the test programs, or empty when it isn't built.
inline QString standInServerBinary()
{
    const QStringList dirs = {qEnvironmentVariable("VELMORA_BINARY_DIR"),
                              QCoreApplication::applicationDirPath() + QStringLiteral("/..")};
    for (const QString &dir : dirs) {
        const QString path = dir + QStringLiteral("/bin/velmora-server");
        if (!dir.isEmpty() && QFileInfo(path).isExecutable())
            return QFileInfo(path).absoluteFilePath();
    }
    return {};
}

// A loopback port that was free a moment ago.
inline quint16 freeLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace velmora::testing
