/*
 * Drives one QR login at a time as a chain of callbacks. start() asks the server for a code, its
 * reply arms a timer, the timer sends a status request, and onStatus() either ends the flow or
 * arms the timer again. Each reply carries the generation it was sent under, and stop() raises
 * that number, so a late reply is dropped. When the server reports a confirmed scan, the user data
 * goes to the AuthStore, and loggedIn follows only if that login succeeds.
 */
#include "app/login/qr_login_flow.h"

#include "api/net/api_client.h"
#include "api/net/failure_classifier.h"
#include "api/session/auth_store.h"

namespace velmora {

QrLoginFlow::QrLoginFlow(ApiClient &client, AuthStore &auth, Clock &clock, QObject *parent) :
    QObject(parent),
    m_client(client),
    m_auth(auth),
    m_clock(clock)
{
}

QrLoginFlow::~QrLoginFlow()
{
    // Cancels the timer and the request while the members their callbacks use still exist.
    stop();
}

QString QrLoginFlow::statusKey() const
{
    switch (m_state) {
    case State::Pending:
        return QStringLiteral("system.login.qrPending");
    case State::Scanned:
        return QStringLiteral("system.login.qrScanned");
    case State::Confirmed:
        return QStringLiteral("system.login.qrConfirmed");
    case State::Expired:
        return QStringLiteral("system.login.qrExpired");
    case State::Cancelled:
        return QStringLiteral("system.login.qrCancelled");
    case State::Failed:
        return QStringLiteral("system.login.qrFailed");
    case State::Idle:
    case State::Requesting:
        break;
    }
    return {};
}

void QrLoginFlow::setState(State state)
{
    // Repeated polls with the same answer emit nothing; listeners hear real changes only.
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void QrLoginFlow::stop()
{
    // Raised before cancel(), so a callback that runs during the cancellation already fails its
    // generation check. Example: two start() calls from a fresh object use generations 1 and 2,
    // and a reply tagged 1 is then ignored.
    ++m_generation;
    if (m_pollTimer)
        m_clock.cancel(m_pollTimer);
    m_pollTimer = 0;
    if (auto call = std::move(m_inFlight))
        call->cancel();
    m_inFlight.reset();
}

void QrLoginFlow::start()
{
    stop();
    m_code.clear();
    m_wechatUrl = QUrl();
    m_mock = false;
    setState(State::Requesting);
    const quint64 generation = m_generation;
    m_inFlight = m_client.post(QStringLiteral("/auth/wechat/qrcode"), QJsonObject(), {.silent = true});
    m_inFlight->then(this, [this, generation](const ApiOutcome &o) {
        if (generation != m_generation)
            return;
        m_inFlight.reset();
        const QJsonObject data = envelopeData(o.response.body).toObject();
        m_code = data.value(u"state").toString();
        // A successful reply without a state value also fails, because poll() would have no code
        // to ask about.
        if (!o.ok || m_code.isEmpty()) {
            setState(State::Failed);
            return;
        }
        const QUrl url(data.value(u"wechatUrl").toString());
        // Only a web address is offered to the user; anything else is ignored.
        if (url.scheme() == u"https" || url.scheme() == u"http")
            m_wechatUrl = url;
        m_mock = data.value(u"mock").toBool();
        // Comes after the URL and mock flag are set, so a stateChanged slot reads the values of
        // the new code.
        setState(State::Pending);
        schedulePoll();
    });
}

void QrLoginFlow::schedulePoll()
{
    // Armed again only after a reply, so polls don't overlap: a reply that takes 400 ms puts 1900
    // ms between two requests.
    m_pollTimer = m_clock.schedule(POLL_INTERVAL_MS, this, [this] {
        m_pollTimer = 0;
        poll();
    });
}

void QrLoginFlow::poll()
{
    const quint64 generation = m_generation;
    m_inFlight = m_client.get(QStringLiteral("/auth/wechat/status"), {{QStringLiteral("state"), m_code}},
                              {.silent = true});
    m_inFlight->then(this, [this, generation](const ApiOutcome &o) {
        if (generation != m_generation)
            return;
        m_inFlight.reset();
        onStatus(o);
    });
}

void QrLoginFlow::onStatus(const ApiOutcome &o)
{
    if (!o.ok) {
        // A 400 or 404 is read as a code the server no longer accepts. Either way no new poll is
        // scheduled, so one failed request ends the flow.
        setState(o.error.status == 400 || o.error.status == 404 ? State::Expired : State::Failed);
        return;
    }
    const QJsonObject data = envelopeData(o.response.body).toObject();
    const QString status = data.value(u"status").toString();
    if (status == u"confirmed") {
        const QJsonObject user = data.value(u"user").toObject();
        if (user.isEmpty()) {
            setState(State::Failed);
            return;
        }
        setState(State::Confirmed);
        m_auth.loginWithWechat(user, [this](const Status &s) {
            if (s.ok())
                emit loggedIn();
            else
                setState(State::Failed);
        });
        return;
    }
    if (status == u"expired" || status == u"cancelled") {
        setState(status == u"expired" ? State::Expired : State::Cancelled);
        return;
    }
    // An unknown or missing status counts as pending and keeps the polling going.
    setState(status == u"scanned" ? State::Scanned : State::Pending);
    schedulePoll();
}

void QrLoginFlow::mockScan(bool confirm)
{
    // start() clears both values, so this does nothing until the server has issued a code in mock
    // mode. The state is not touched here; a later poll reports the effect.
    if (!m_mock || m_code.isEmpty())
        return;
    m_client.post(QStringLiteral("/auth/wechat/mock-scan"),
                  QJsonObject{{"state", m_code}, {"action", confirm ? "confirm" : "cancel"}}, {.silent = true});
}

} // namespace velmora
