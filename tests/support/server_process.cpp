/*
 * Finds the server binary, runs it on a loopback port over a temporary data folder and waits until
 * it answers over HTTP. The first start stores the settings and launch reads them back, so a
 * restart reuses the same port, data and arguments. That makes start a precondition of restart.
 * Waiting runs the Qt event loop, which is what lets the network replies arrive.
 */
#include "support/server_process.h"

#include "support/test_http_server.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringList>
#include <QTcpServer>

namespace velmora::testing {
namespace {

// A loopback port that was free a moment ago.
quint16 freeLoopbackPort()
{
    QTcpServer probe;
    // Port 0 lets the system choose. The probe stops listening when it goes out of scope, which
    // frees the port for the server.
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

QString standInServerBinary()
{
    // Tests run from build/tests, benchmarks from build/bench/<name>.
    const QStringList dirs = {qEnvironmentVariable("VELMORA_BINARY_DIR"),
                              QCoreApplication::applicationDirPath() + QStringLiteral("/.."),
                              QCoreApplication::applicationDirPath() + QStringLiteral("/../..")};
    for (const QString &dir : dirs) {
        const QString path = dir + QStringLiteral("/bin/velmora-server");
        // An unset variable gives an empty folder, which would turn the path into
        // /bin/velmora-server at the file system's root, so it is skipped.
        if (!dir.isEmpty() && QFileInfo(path).isExecutable())
            return QFileInfo(path).absoluteFilePath();
    }
    return {};
}

ServerProcess::~ServerProcess()
{
    // Runs before the members are destroyed, so the server is asked to end while its data folder
    // still exists.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        m_process.waitForFinished();
    }
}

QUrl ServerProcess::start(const QString &binary, const QString &adminPassword, QNetworkAccessManager &network,
                          Data data, const QStringList &extraArguments)
{
    m_binary = binary;
    m_extraArguments = extraArguments;
    m_adminPassword = adminPassword;
    m_kind = data;
    m_port = freeLoopbackPort();
    return launch(network);
}

void ServerProcess::kill()
{
    m_process.kill();
    // Waiting matters for restart: the old process must be gone before a new one takes the same
    // port and data folder.
    m_process.waitForFinished();
}

QUrl ServerProcess::restart(QNetworkAccessManager &network)
{
    kill();
    return launch(network);
}

QUrl ServerProcess::launch(QNetworkAccessManager &network)
{
    const quint16 port = m_port;
    const Data data = m_kind;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORA_ADMIN_PASSWORD"), m_adminPassword);
    m_process.setProcessEnvironment(env);
    // The server's error output goes straight to the test's own, where a failed start can be read.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments = {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(port),
                             QStringLiteral("--data"), m_data.path()};
    if (data == Data::Demo)
        arguments << QStringLiteral("--demo");
    arguments << m_extraArguments;
    m_process.start(m_binary, arguments);
    if (!m_process.waitForStarted())
        return {};
    const QUrl base(QStringLiteral("http://127.0.0.1:%1").arg(port));
    // One try: sends a request and waits for it to finish. While the server isn't listening yet,
    // the reply has no status code, which reads as 0, so the outer wait tries again.
    const auto healthy = [&] {
        QNetworkReply *reply = network.get(
            QNetworkRequest(base.resolved(QUrl(QStringLiteral("/api/v1/system/health")))));
        waitUntil([&] { return reply->isFinished(); });
        const bool up = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
        reply->deleteLater();
        return up;
    };
    return waitUntil(healthy) ? base : QUrl();
}

} // namespace velmora::testing
