#pragma once

#include "runtime/script/script_host.h"

#include <memory>

class QNetworkAccessManager;

namespace velmora {

// api.fetch over HTTP(S). Replies are bounded in size and time, and a request
// that carries credentials never follows a redirect to another origin.
class NetworkFetchTransport : public ScriptFetchTransport
{
public:
    static constexpr qint64 kMaxResponseBytes = 8 * 1024 * 1024;
    static constexpr int kTransferTimeoutMs = 30000;

    explicit NetworkFetchTransport(QNetworkAccessManager *network = nullptr);
    ~NetworkFetchTransport() override;

    void send(const FetchRequest &request, std::function<void(Result<FetchResponse>)> done) override;

private:
    std::unique_ptr<QNetworkAccessManager> m_ownedNetwork;
    QNetworkAccessManager *m_network;
};

} // namespace velmora
