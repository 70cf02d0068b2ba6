#pragma once

#include "data/sources/data_http_client.h"

#include <optional>

class QNetworkAccessManager;

namespace velmora::data {

// DataHttpClient over Qt Network. Only http(s); paths resolve against the
// configured server, which alone receives the session token; redirects are
// not followed and answers are bounded in size.
class NetworkDataHttpClient final : public DataHttpClient
{
public:
    static constexpr qint64 MAX_REPLY_BYTES = 8 * 1024 * 1024;

    NetworkDataHttpClient(QNetworkAccessManager &network, QUrl server, std::function<QString()> sessionToken = {});

    void send(const DataHttpRequest &request, std::function<void(const DataHttpReply &)> done) override;
    void setServer(const QUrl &server) { m_server = server; }

    // The address a request goes to, or nothing (with the reason) when it may not be sent.
    static std::optional<QUrl> resolve(const QUrl &url, const QUrl &server, QString *error = nullptr);
    static bool sameOrigin(const QUrl &a, const QUrl &b);

private:
    QNetworkAccessManager &m_network;
    QUrl m_server;
    std::function<QString()> m_sessionToken;
};

} // namespace velmora::data
