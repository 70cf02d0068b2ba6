/*
 * Gives general scripts their api object: script calls become optional page callbacks, HTTP
 * requests, timers and log lines. hostObject wraps the methods as script functions that share
 * ownership of the ScriptAPI, while timer closures hold a weak pointer, so an API has to be owned
 * by a shared_ptr before either is used. fetch and sleep return a promise that is settled later
 * through the engine. The factory copies its services into the APIs it creates and, when
 * destroyed, stops the timers of those still alive.
 */
#include "runtime/script/script_api.h"

#include "runtime/js/js_engine.h"
#include "runtime/script/script_utilities.h"

#include <QJsonDocument>
#include <QtDebug>
#include <QJsonParseError>

namespace velmora {
namespace {

// Scheme, host and port must all agree. A port left out counts as 443 for https and 80 otherwise,
// so an https address without a port matches the same host with an explicit 443.
bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
           && a.port(a.scheme() == QLatin1StringView("https") ? 443 : 80)
                  == b.port(b.scheme() == QLatin1StringView("https") ? 443 : 80);
}

Result<QVariant> parseResponse(const FetchResponse &response)
{
    // A substring match, so application/json; charset=utf-8 also counts as JSON. Other types come
    // back as text; malformed or empty JSON becomes a failure, which fetch turns into a rejection.
    if (!response.contentType.contains(QLatin1StringView("application/json")))
        return QVariant(QString::fromUtf8(response.body));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(response.body, &error);
    if (error.error != QJsonParseError::NoError)
        return Result<QVariant>::failure(QStringLiteral("Fetch failed: ") + error.errorString());
    return document.toVariant();
}

QString text(const HostCall &call, int index)
{
    const QVariant value = call.arg(index);
    return value.isValid() ? value.toString() : QString();
}

} // namespace

ScriptAPI::ScriptAPI(ScriptContext context, ScriptApiOptions options, ScriptApiServices services) :
    m_context(std::move(context)),
    m_options(std::move(options)),
    m_services(std::move(services))
{
}

ScriptAPI::~ScriptAPI() = default;

// Reads the context copied in at construction. writeTag does not update that copy, so a script
// that writes a tag and reads it back here still gets the earlier value.
QVariant ScriptAPI::readTag(const QString &tagId) const
{
    const QVariant value = m_context.tagValues.contains(tagId) ? m_context.tagValues.value(tagId)
                                                               : QVariant::fromValue(nullptr);
    if (m_options.onTagRead)
        m_options.onTagRead(tagId, value);
    return value;
}

void ScriptAPI::writeTag(const QString &tagId, const QVariant &value)
{
    if (m_options.onTagWrite)
        m_options.onTagWrite(tagId, value);
}

// Quality is read from tags stored as a map with a quality entry. A plain value such as 42
// converts to an empty map and reports good, as do an unknown tag and a null entry.
QString ScriptAPI::getTagQuality(const QString &tagId) const
{
    const QVariantMap record = m_context.tagValues.value(tagId).toMap();
    const QVariant quality = record.value(QStringLiteral("quality"));
    return quality.isValid() && !quality.isNull() ? quality.toString() : QStringLiteral("good");
}

void ScriptAPI::setGraphicProps(const QString &graphicId, const QVariantMap &props)
{
    if (m_options.onGraphicChange)
        m_options.onGraphicChange(graphicId, props);
}

void ScriptAPI::showGraphic(const QString &graphicId)
{
    setGraphicProps(graphicId, {{QStringLiteral("visible"), true}});
}

void ScriptAPI::hideGraphic(const QString &graphicId)
{
    setGraphicProps(graphicId, {{QStringLiteral("visible"), false}});
}

void ScriptAPI::moveGraphic(const QString &graphicId, const QVariant &x, const QVariant &y)
{
    setGraphicProps(graphicId, {{QStringLiteral("x"), x}, {QStringLiteral("y"), y}});
}

void ScriptAPI::rotateGraphic(const QString &graphicId, const QVariant &angle)
{
    setGraphicProps(graphicId, {{QStringLiteral("rotation"), angle}});
}

void ScriptAPI::triggerAlarm(const QVariantMap &config)
{
    if (m_options.onAlarmTrigger)
        m_options.onAlarmTrigger(config);
}

void ScriptAPI::acknowledgeAlarm(const QString &alarmId)
{
    if (m_options.onAlarmAcknowledge)
        m_options.onAlarmAcknowledge(alarmId);
}

void ScriptAPI::clearAlarm(const QString &) {}

QVariantList ScriptAPI::getActiveAlarms() const
{
    return {};
}

void ScriptAPI::switchPage(const QString &pageId)
{
    if (m_options.onSwitchPage)
        m_options.onSwitchPage(pageId);
}

QString ScriptAPI::getCurrentPageId() const
{
    return m_context.graphicId;
}

Result<FetchRequest> ScriptAPI::buildRequest(const QString &url, const QVariantMap &options) const
{
    QUrl target(url, QUrl::StrictMode);
    // A relative address such as items/7 is resolved against the server origin. Without a valid
    // origin it stays relative, has no scheme and fails the check below.
    if (target.isRelative() && m_services.serverOrigin.isValid())
        target = m_services.serverOrigin.resolved(target);
    const QString scheme = target.scheme().toLower();
    if (!target.isValid() || (scheme != QLatin1StringView("http") && scheme != QLatin1StringView("https")))
        return Result<FetchRequest>::failure(QStringLiteral("Fetch failed: only http and https addresses are allowed"));

    FetchRequest request;
    request.url = target;
    if (options.contains(QStringLiteral("method")))
        request.method = options.value(QStringLiteral("method")).toString().toUpper();
    request.headers = options.value(QStringLiteral("headers")).toMap();
    const QVariant body = options.value(QStringLiteral("body"));
    // Maps and lists are sent as compact JSON, other values as their text: the number 5 becomes
    // the single character 5. A missing or null body leaves request.body at its default. No
    // content type header is added here, so a script that needs one passes it in headers.
    if (body.typeId() == QMetaType::QVariantMap || body.typeId() == QMetaType::QVariantList)
        request.body = QJsonDocument::fromVariant(body).toJson(QJsonDocument::Compact);
    else if (body.isValid() && !body.isNull())
        request.body = body.toString().toUtf8();
    // The session token goes to our own server only, never to another origin.
    const QString token = m_services.sessionToken ? m_services.sessionToken() : QString();
    // Four conditions must hold: a token, a valid server origin, a target on that origin, and no
    // Authorization entry from the script, whose own value is kept. The token function is asked
    // again for each request.
    if (!token.isEmpty() && m_services.serverOrigin.isValid() && sameOrigin(target, m_services.serverOrigin)
        && !request.headers.contains(QStringLiteral("Authorization")))
        request.headers.insert(QStringLiteral("Authorization"), QString(QStringLiteral("Bearer ") + token));
    return request;
}

JsPromiseRef ScriptAPI::fetch(const QString &url, const QVariantMap &options)
{
    JsEngine *engine = m_services.engine;
    const JsPromiseRef promise = engine->newPromise();
    // Captures the engine and the promise but not this API, so a late reply can still settle the
    // promise after the API is released. The engine has to outlive requests in flight.
    auto settle = [engine, promise](Result<QVariant> result) {
        if (result.ok())
            engine->resolve(promise, result.value());
        else
            engine->reject(promise, result.error());
    };
    // onFetch replaces the whole network path: it gets the raw address and options, and neither
    // the checks nor the headers of buildRequest apply.
    if (m_options.onFetch) {
        m_options.onFetch(url, options, settle);
        return promise;
    }
    Result<FetchRequest> request = buildRequest(url, options);
    if (!request.ok()) {
        settle(Result<QVariant>::failure(request.error()));
        return promise;
    }
    if (!m_services.transport) {
        settle(Result<QVariant>::failure(QStringLiteral("Fetch failed: no network available")));
        return promise;
    }
    m_services.transport->send(request.value(), [settle](Result<FetchResponse> response) {
        if (!response.ok())
            settle(Result<QVariant>::failure(QStringLiteral("Fetch failed: ") + response.error()));
        else
            settle(parseResponse(response.value()));
    });
    return promise;
}

// The first run comes after ms as given, later ones after intervalMs. An interval of 0 thus starts
// with delay 0 and then repeats each 1 ms; a one-shot stores 0, which marks it as not repeating.
int ScriptAPI::startTimer(const JsFunctionRef &callback, int ms, bool repeat)
{
    const int id = m_nextTimerId++;
    // An interval of 0 would never let the clock move on.
    Timer entry{std::make_unique<SingleTimer>(*m_services.clock), callback, repeat ? std::max(1, ms) : 0};
    SingleTimer &timer = *entry.timer;
    m_timers.emplace(id, std::move(entry));
    // The entry must be in the map before the timer is armed, because fire looks the id up there
    // and ignores ids it cannot find.
    arm(id, timer, ms);
    return id;
}

// A strong pointer in the closure would make the API own itself through its timers. The closure
// carries the id instead of the entry, so a cleared id turns a late call into a no-op.
void ScriptAPI::arm(int id, SingleTimer &timer, int ms)
{
    timer.start(ms, [weak = weak_from_this(), id] {
        if (auto self = weak.lock())
            self->fire(id);
    });
}

void ScriptAPI::fire(int id)
{
    auto found = m_timers.find(id);
    if (found == m_timers.end())
        return;
    // Copied because the entry can disappear before the callback ends, either below or through the
    // script's own clearInterval.
    const JsFunctionRef callback = found->second.callback;
    std::unique_ptr<SingleTimer> finished;
    if (found->second.intervalMs > 0) {
        // Rearmed before the callback runs, so that a clearInterval inside the callback also
        // cancels the next round.
        arm(id, *found->second.timer, found->second.intervalMs);
    } else {
        // A fired one-shot forgets its id before its callback runs.
        finished = std::move(found->second.timer);
        m_timers.erase(found);
    }
    auto keepAlive = shared_from_this();
    // Errors inside timer callbacks are swallowed; a callback that never ends
    // would freeze the window on every tick, so its interval is stopped.
    const JsOutcome outcome = m_services.engine->call(callback, {}, m_services.callbackBudget);
    // A one-shot has already left the map, so erase returns 0 and no warning appears; the same
    // goes for an interval that its own callback cleared. Other kinds of error leave an interval
    // running.
    if (!outcome.ok && outcome.error.kind == JsError::Kind::Timeout && m_timers.erase(id) > 0)
        qWarning().noquote() << "[ScriptEngine] interval" << id << "stopped: its callback exceeded the time limit";
}

int ScriptAPI::setTimeout(const JsFunctionRef &callback, int delayMs)
{
    return startTimer(callback, delayMs, false);
}

int ScriptAPI::setInterval(const JsFunctionRef &callback, int intervalMs)
{
    return startTimer(callback, intervalMs, true);
}

void ScriptAPI::clearTimeout(int id)
{
    m_timers.erase(id);
}

void ScriptAPI::clearInterval(int id)
{
    m_timers.erase(id);
}

JsPromiseRef ScriptAPI::sleep(int ms)
{
    JsEngine *engine = m_services.engine;
    const JsPromiseRef promise = engine->newPromise();
    m_sleeps.push_back(std::make_unique<SingleTimer>(*m_services.clock));
    SingleTimer *timer = m_sleeps.back().get();
    std::weak_ptr<ScriptAPI> weak = weak_from_this();
    timer->start(ms, [weak, engine, promise, timer] {
        auto self = weak.lock();
        if (!self)
            return;
        auto done = std::find_if(self->m_sleeps.begin(), self->m_sleeps.end(),
                                 [timer](const auto &owned) { return owned.get() == timer; });
        // The local keeps the timer, and with it the closure it was given, until the promise is
        // resolved. Erasing the entry in place would destroy the timer while engine and promise
        // are still needed.
        std::unique_ptr<SingleTimer> finished;
        if (done != self->m_sleeps.end()) {
            finished = std::move(*done);
            self->m_sleeps.erase(done);
        }
        engine->resolve(promise, QVariant());
    });
    return promise;
}

// A message goes out twice: Saved with an empty level calls onNotify with Saved and info, then
// logs "[notify] Saved" at level info. The two callbacks take their arguments in opposite order.
void ScriptAPI::notify(const QString &message, const QString &level)
{
    const QString effective = level.isEmpty() ? QStringLiteral("info") : level;
    if (m_options.onNotify)
        m_options.onNotify(message, effective);
    log(effective, QStringLiteral("[notify] ") + message);
}

void ScriptAPI::log(const QString &level, const QString &message)
{
    if (m_options.onLog)
        m_options.onLog(level, message);
}

HostObject ScriptAPI::hostObject()
{
    auto self = shared_from_this();
    HostObject api = script_utils::hostObject(*m_services.clock);
    // fn refers to the local api object and so must not outlive this call. The lambdas passed to
    // it are stored, which is why they capture self by value.
    auto fn = [&api](const char *name, std::function<Result<QVariant>(const HostCall &)> body) {
        api.function(QString::fromLatin1(name), std::move(body));
    };
    fn("readTag", [self](const HostCall &c) -> Result<QVariant> { return self->readTag(text(c, 0)); });
    fn("writeTag", [self](const HostCall &c) -> Result<QVariant> {
        self->writeTag(text(c, 0), c.arg(1));
        return QVariant();
    });
    fn("getTagQuality",
       [self](const HostCall &c) -> Result<QVariant> { return QVariant(self->getTagQuality(text(c, 0))); });
    fn("setGraphicProps", [self](const HostCall &c) -> Result<QVariant> {
        self->setGraphicProps(text(c, 0), c.arg(1).toMap());
        return QVariant();
    });
    fn("showGraphic", [self](const HostCall &c) -> Result<QVariant> {
        self->showGraphic(text(c, 0));
        return QVariant();
    });
    fn("hideGraphic", [self](const HostCall &c) -> Result<QVariant> {
        self->hideGraphic(text(c, 0));
        return QVariant();
    });
    fn("moveGraphic", [self](const HostCall &c) -> Result<QVariant> {
        self->moveGraphic(text(c, 0), c.arg(1), c.arg(2));
        return QVariant();
    });
    fn("rotateGraphic", [self](const HostCall &c) -> Result<QVariant> {
        self->rotateGraphic(text(c, 0), c.arg(1));
        return QVariant();
    });
    fn("triggerAlarm", [self](const HostCall &c) -> Result<QVariant> {
        self->triggerAlarm(c.arg(0).toMap());
        return QVariant();
    });
    fn("acknowledgeAlarm", [self](const HostCall &c) -> Result<QVariant> {
        self->acknowledgeAlarm(text(c, 0));
        return QVariant();
    });
    fn("clearAlarm", [self](const HostCall &c) -> Result<QVariant> {
        self->clearAlarm(text(c, 0));
        return QVariant();
    });
    fn("getActiveAlarms", [self](const HostCall &) -> Result<QVariant> { return QVariant(self->getActiveAlarms()); });
    fn("switchPage", [self](const HostCall &c) -> Result<QVariant> {
        self->switchPage(text(c, 0));
        return QVariant();
    });
    fn("getCurrentPageId", [self](const HostCall &) -> Result<QVariant> { return QVariant(self->getCurrentPageId()); });
    fn("fetch", [self](const HostCall &c) -> Result<QVariant> {
        return QVariant::fromValue(self->fetch(text(c, 0), c.arg(1).toMap()));
    });
    auto timerStarter = [self](bool repeat) {
        return [self, repeat](const HostCall &c) -> Result<QVariant> {
            const auto callback = c.arg(0).value<JsFunctionRef>();
            if (!callback.isValid())
                return Result<QVariant>::failure(QStringLiteral("callback must be a function"));
            const int ms = int(script_utils::toNumber(c.arg(1)));
            return QVariant(repeat ? self->setInterval(callback, ms) : self->setTimeout(callback, ms));
        };
    };
    fn("setTimeout", timerStarter(false));
    fn("setInterval", timerStarter(true));
    fn("clearTimeout", [self](const HostCall &c) -> Result<QVariant> {
        self->clearTimeout(int(script_utils::toNumber(c.arg(0))));
        return QVariant();
    });
    fn("clearInterval", [self](const HostCall &c) -> Result<QVariant> {
        self->clearInterval(int(script_utils::toNumber(c.arg(0))));
        return QVariant();
    });
    fn("sleep", [self](const HostCall &c) -> Result<QVariant> {
        return QVariant::fromValue(self->sleep(int(script_utils::toNumber(c.arg(0)))));
    });
    fn("notify", [self](const HostCall &c) -> Result<QVariant> {
        self->notify(text(c, 0), text(c, 1));
        return QVariant();
    });
    fn("log", [self](const HostCall &c) -> Result<QVariant> {
        self->log(text(c, 0), text(c, 1));
        return QVariant();
    });
    return api;
}

// Also cancels pending sleeps. Their promises then stay unsettled, because the timer closure was
// the place that resolved them.
void ScriptAPI::stopTimers()
{
    m_timers.clear();
    m_sleeps.clear();
}

ClientScriptAPIFactory::~ClientScriptAPIFactory()
{
    for (const auto &weak : m_created) {
        if (auto api = weak.lock())
            api->stopTimers();
    }
}

std::shared_ptr<ScriptAPI> ClientScriptAPIFactory::create(const ScriptContext &context, const ScriptApiOptions &options)
{
    // Expired entries are swept when the next push_back would have to grow the vector, but not
    // below 64 entries. With 64 entries in a capacity of 64 and 60 of them expired, 4 stay and
    // there is room for 60 more before the next sweep.
    if (m_created.size() >= 64 && m_created.size() == m_created.capacity())
        std::erase_if(m_created, [](const std::weak_ptr<ScriptAPI> &weak) { return weak.expired(); });
    // The services are copied, so a later setServerSession affects APIs created after it, not this
    // one.
    auto api = std::make_shared<ScriptAPI>(context, options, m_services);
    m_created.push_back(api);
    return api;
}

} // namespace velmora
