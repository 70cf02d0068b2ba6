#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

class QNetworkAccessManager;

namespace velmora::testing {

// The velmora-server built beside the test programs, or empty when it isn't built.
QString standInServerBinary();

// velmora-server in a fresh data folder on a free loopback port; stopped when
// this goes.
class ServerProcess
{
public:
    enum class Data { Empty, Demo };

    ~ServerProcess();

    // The server's address once it answers its health check, else empty.
    QUrl start(const QString &binary, const QString &adminPassword, QNetworkAccessManager &network,
               Data data = Data::Demo, const QStringList &extraArguments = {});
    // Ends the process at once, as a crash would.
    void kill();
    // Starts it again on the same port and data folder; its address once healthy, else empty.
    QUrl restart(QNetworkAccessManager &network);

private:
    QUrl launch(QNetworkAccessManager &network);

    QTemporaryDir m_data;
    QProcess m_process;
    QString m_binary;
    QString m_adminPassword;
    quint16 m_port = 0;
    Data m_kind = Data::Demo;
    QStringList m_extraArguments;
};

} // namespace velmora::testing
