#pragma once

#include <QNetworkAccessManager>

namespace velmora {

class NetworkActivity;

// The process-wide network manager: counts every request it sends in
// NetworkActivity until its reply finishes, so "network idle" covers all
// windows without each client having to report.
class TrackedNetworkManager : public QNetworkAccessManager
{
    Q_OBJECT
public:
    explicit TrackedNetworkManager(NetworkActivity &activity, QObject *parent = nullptr);

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *outgoingData) override;

private:
    NetworkActivity &m_activity;
};

} // namespace velmora
