#pragma once

#include "api/net/api_call.h"
#include "api/net/connection_monitor.h"
#include "api/net/session_messages.h"

#include <QObject>
#include <QUrl>

class QNetworkAccessManager;

namespace velmora {

class HttpTransport;
class MessagePresenter;
class RequestQueue;
class Clock;
class TokenHolder;
class TokenRefresher;

// The window's one HTTP client: base "/api/v1" on the configured server,
// bearer token, request ids, silent token refresh, failure classification,
// offline parking and replay.
class ApiClient : public QObject
{
    Q_OBJECT
public:
    static inline const QString BASE_PATH = QStringLiteral("/api/v1");
    static constexpr int TIMEOUT_MS = 15000;

    struct Dependencies
    {
        QUrl serverUrl; // e.g. http://localhost:4000
        QNetworkAccessManager *network = nullptr;
        Clock *clock = nullptr;
        TokenHolder *tokens = nullptr;
        MessagePresenter *messages = nullptr; // may be null: failures are then only logged
        MessageResolver resolve;              // empty: built-in texts
        std::function<QString()> requestId;   // empty: random UUID
    };

    explicit ApiClient(Dependencies deps, QObject *parent = nullptr);
    ~ApiClient() override;

    ApiCallPtr send(const ApiRequest &request);
    ApiCallPtr get(const QString &path, const QList<QPair<QString, QString>> &query = {}, RequestOptions options = {});
    ApiCallPtr post(const QString &path, const QJsonValue &body = QJsonObject(), RequestOptions options = {});
    ApiCallPtr put(const QString &path, const QJsonValue &body = QJsonObject(), RequestOptions options = {});
    ApiCallPtr patch(const QString &path, const QJsonValue &body = QJsonObject(), RequestOptions options = {});
    ApiCallPtr del(const QString &path, RequestOptions options = {});

    QString getBaseURL() const { return BASE_PATH; }
    QUrl serverUrl() const { return m_serverUrl; }
    // The absolute address of a client path ("/projects" → server + "/api/v1/projects").
    QUrl resolveUrl(const ApiRequest &request) const;
    bool isSameOrigin(const QUrl &url) const;

    TokenHolder &tokens() { return *m_tokens; }
    TokenRefresher &refresher() { return *m_refresher; }
    RequestQueue &queue() { return *m_queue; }
    ConnectionMonitor &monitor() { return *m_monitor; }
    HttpTransport &transport() { return *m_transport; }
    const MessageResolver &resolver() const { return m_resolve; }

    // Local logout: tokens and the stored refresh token dropped, parked requests rejected.
    void endSessionLocally();
    // Drops parked requests and tells caches to forget what they hold.
    void clearSessionState();

    // Shows `key`'s text (or `text` as is) once and marks the error shown.
    void showFailure(ApiError &error, const QString &key, const QString &text = {});

signals:
    void authenticationLost();
    void sessionCleared();

private:
    void dispatch(const ApiRequest &request, const ApiCallPtr &call);
    void onFailure(const ApiRequest &request, const ApiCallPtr &call, ApiError error);
    void onUnauthorized(const ApiRequest &request, const ApiCallPtr &call, ApiError error);
    void park(const ApiRequest &request, const ApiCallPtr &call, ApiError error);
    ApiRequest prepare(const ApiRequest &request, const QUrl &url) const;

    QUrl m_serverUrl;
    Clock *m_clock;
    TokenHolder *m_tokens;
    MessagePresenter *m_messages;
    MessageResolver m_resolve;
    std::function<QString()> m_requestId;
    HttpTransport *m_transport;
    RequestQueue *m_queue;
    ConnectionMonitor *m_monitor;
    TokenRefresher *m_refresher;
    bool m_lossReported = false; // one login redirect per lost session, however many requests fail
};

} // namespace velmora
