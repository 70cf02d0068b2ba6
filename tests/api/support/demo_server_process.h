/*
 * Runs the server binary as a child process for tests that need its demo data. start() picks a
 * port, launches the binary on a temporary data folder and asks the health endpoint over HTTP
 * until it answers 200. The destructor stops the process, so this object must outlive each use of
 * the returned address.
 */
#pragma once

#include "support/stand_in_server.h"
#include "support/test_http_server.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

namespace velmora::testing {

// velmora-server with its demo data in a fresh folder on a free loopback port;
// stopped when this goes.
class DemoServerProcess
{
public:
    ~DemoServerProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            m_process.waitForFinished();
        }
    }

    // The server's address once it answers its health check, else empty.
    QUrl start(const QString &binary, const QString &adminPassword, QNetworkAccessManager &network)
    {
        const quint16 port = freeLoopbackPort();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELMORA_ADMIN_PASSWORD"), adminPassword);
        m_process.setProcessEnvironment(env);
        // The server's error output goes straight to the test's own, so its messages appear beside
        // a failing check.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(binary, {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(port),
                                 QStringLiteral("--data"), m_data.path(), QStringLiteral("--demo")});
        if (!m_process.waitForStarted())
            return {};
        const QUrl base(QStringLiteral("http://127.0.0.1:%1").arg(port));
        const auto healthy = [&] {
            QNetworkReply *reply = network.get(
                QNetworkRequest(base.resolved(QUrl(QStringLiteral("/api/v1/system/health")))));
            waitUntil([&] { return reply->isFinished(); });
            // Without an HTTP answer the attribute is unset and converts to 0, so an attempt made
            // before the server listens counts as not up.
            const bool up = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
            reply->deleteLater();
            return up;
        };
        return waitUntil(healthy) ? base : QUrl();
    }

private:
    // Declared before the process, so the folder is deleted after the process object is gone.
    QTemporaryDir m_data;
    QProcess m_process;
};

} // namespace velmora::testing
