#pragma once

#include "api/net/api_call.h"
#include "core/base/clock.h"

#include <QObject>
#include <QUrl>

namespace velmora {

class ApiClient;
class AuthStore;

// QR-code login through the server: ask for a code, poll its status every
// POLL_INTERVAL_MS until it is confirmed, expired or cancelled. In the
// server's mock mode the scan can be confirmed or cancelled from here.
class QrLoginFlow : public QObject
{
    Q_OBJECT
public:
    static constexpr int POLL_INTERVAL_MS = 1500;
    enum class State { Idle, Requesting, Pending, Scanned, Confirmed, Expired, Cancelled, Failed };
    Q_ENUM(State)

    QrLoginFlow(ApiClient &client, AuthStore &auth, Clock &clock, QObject *parent = nullptr);
    ~QrLoginFlow() override;

    void start();
    void stop();
    void mockScan(bool confirm);

    State state() const { return m_state; }
    bool isMock() const { return m_mock; }
    QUrl wechatUrl() const { return m_wechatUrl; }
    // The message key describing the state; empty while idle or requesting.
    QString statusKey() const;

signals:
    void stateChanged(velmora::QrLoginFlow::State state);
    void loggedIn();

private:
    void setState(State state);
    void schedulePoll();
    void poll();
    void onStatus(const ApiOutcome &outcome);

    ApiClient &m_client;
    AuthStore &m_auth;
    Clock &m_clock;
    State m_state = State::Idle;
    QString m_code;
    QUrl m_wechatUrl;
    bool m_mock = false;
    Clock::TimerId m_pollTimer = 0;
    ApiCallPtr m_inFlight;
    quint64 m_generation = 0; // replies of an earlier code are ignored
};

} // namespace velmora
