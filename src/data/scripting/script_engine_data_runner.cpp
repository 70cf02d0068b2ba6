/*
 * Runs filters, driver scripts and expressions on the script engine, converting QJsonValue to
 * QVariant on the way in and back on the way out. Each driver run gets a newly built host object
 * whose functions forward to that run's DriverScriptAPI. The timer functions instead go to one
 * ScriptAPI shared by the runs of a page: the first run creates it, pageStopped drops it, and the
 * next run makes a new one. Script failures come back as failed results, not as exceptions raised
 * here.
 */
#include "data/scripting/script_engine_data_runner.h"

#include "data/pipeline/driver_script_api.h"
#include "runtime/js/js_engine.h"
#include "runtime/script/script_api.h"
#include "runtime/script/script_engine.h"
#include "runtime/script/script_utilities.h"

#include <QJsonDocument>

namespace velmora::data {

namespace {

// An invalid QVariant means that the script gave no value. fromVariant alone would turn it into
// null, and callers could no longer tell undefined from a null the script returned.
QJsonValue toJson(const QVariant &value)
{
    return value.isValid() ? QJsonValue::fromVariant(value) : QJsonValue(QJsonValue::Undefined);
}

QString text(const HostCall &call, int index)
{
    return call.arg(index).toString();
}

// The driver script's `api` over one DriverScriptAPI.
HostObject driverApiObject(const std::shared_ptr<DriverScriptAPI> &api, JsEngine &engine,
                           const std::shared_ptr<ScriptAPI> &timers)
{
    // Wraps a value as a successful call. Without an argument the result holds an invalid
    // QVariant, which stands for a function that returns nothing.
    const auto done = [](QVariant value = {}) { return Result<QVariant>(std::move(value)); };
    // Builds the function for one HTTP method. The script receives a promise at once, and settle
    // resolves it when the answer arrives, possibly long after this run has ended. The closure
    // therefore shares ownership of the DriverScriptAPI, while the engine is held by reference and
    // has to live longer than pending requests.
    const auto http = [&engine, api](const QString &method) {
        return [&engine, api, method](const HostCall &c) -> Result<QVariant> {
            const JsPromiseRef promise = engine.newPromise();
            auto settle = [&engine, promise](const QJsonValue &body) { engine.resolve(promise, body.toVariant()); };
            if (method == QLatin1String("GET"))
                api->httpGet(text(c, 0), settle);
            else
                api->httpPost(text(c, 0), toJson(c.arg(1)), settle);
            return QVariant::fromValue(promise);
        };
    };
    HostObject object;
    object
        .function(QStringLiteral("setText"),
                  [api, done](const HostCall &c) {
                      api->setText(toJson(c.arg(0)));
                      return done();
                  })
        .function(QStringLiteral("setBackground"),
                  [api, done](const HostCall &c) {
                      api->setBackground(toJson(c.arg(0)));
                      return done();
                  })
        .function(QStringLiteral("setVisible"),
                  [api, done](const HostCall &c) {
                      api->setVisible(c.arg(0).toBool());
                      return done();
                  })
        .function(QStringLiteral("setBorder"),
                  [api, done](const HostCall &c) {
                      // An omitted second argument is passed on as undefined, so it stays distinct
                      // from an explicit null.
                      api->setBorder(toJson(c.arg(0)), c.has(1) ? toJson(c.arg(1)) : QJsonValue(QJsonValue::Undefined));
                      return done();
                  })
        .function(QStringLiteral("setRotation"),
                  [api, done](const HostCall &c) {
                      api->setRotation(c.arg(0).toDouble());
                      return done();
                  })
        .function(QStringLiteral("setOpacity"),
                  [api, done](const HostCall &c) {
                      api->setOpacity(toJson(c.arg(0)));
                      return done();
                  })
        .function(QStringLiteral("setPosition"),
                  [api, done](const HostCall &c) {
                      api->setPosition(toJson(c.arg(0)), toJson(c.arg(1)));
                      return done();
                  })
        .function(QStringLiteral("showGraphic"),
                  [api, done](const HostCall &c) {
                      api->showGraphic(text(c, 0));
                      return done();
                  })
        .function(QStringLiteral("hideGraphic"),
                  [api, done](const HostCall &c) {
                      api->hideGraphic(text(c, 0));
                      return done();
                  })
        .function(QStringLiteral("setGraphicProps"),
                  [api, done](const HostCall &c) {
                      // A second argument that is not an object gives an empty map, so the call
                      // goes through with no properties to set.
                      api->setGraphicProps(text(c, 0), QJsonObject::fromVariantMap(c.arg(1).toMap()));
                      return done();
                  })
        .function(QStringLiteral("triggerAlarm"),
                  [api, done](const HostCall &c) { return done(api->triggerAlarm(text(c, 0), text(c, 1))); })
        .function(QStringLiteral("clearAlarm"),
                  [api, done](const HostCall &c) {
                      api->clearAlarm(text(c, 0));
                      return done();
                  })
        .function(QStringLiteral("getActiveAlarms"),
                  [api, done](const HostCall &) { return done(api->getActiveAlarms().toVariantList()); })
        .function(QStringLiteral("readTag"),
                  [api, done](const HostCall &c) {
                      const QJsonValue tag = api->readTag(text(c, 0));
                      // A null tag goes out as a variant holding nullptr, which keeps it apart
                      // from the invalid QVariant of the functions without a result.
                      return done(tag.isNull() ? QVariant::fromValue(nullptr) : tag.toVariant());
                  })
        .function(QStringLiteral("writeTag"),
                  [api, done](const HostCall &c) {
                      api->writeTag(text(c, 0), toJson(c.arg(1)));
                      return done();
                  })
        .function(QStringLiteral("httpGet"), http(QStringLiteral("GET")))
        .function(QStringLiteral("httpPost"), http(QStringLiteral("POST")));
    // Weak: the runner alone keeps the timers, so they end with the page even while scripts hold `api`.
    const std::weak_ptr<ScriptAPI> weakTimers = timers;
    // Makes setTimeout or setInterval, depending on `repeat`. The timers are looked up at each
    // call and not when the object is built, because a script can keep `api` and call it after the
    // page has stopped.
    const auto starter = [weakTimers](bool repeat) {
        return [weakTimers, repeat](const HostCall &c) -> Result<QVariant> {
            const auto timers = weakTimers.lock();
            const auto callback = c.arg(0).value<JsFunctionRef>();
            // A stopped page and a first argument that is not a function end in the same failure;
            // no timer is started in either case.
            if (!timers || !callback.isValid())
                return Result<QVariant>::failure(QStringLiteral("callback must be a function of a running page"));
            // The cast drops the fraction, so a delay of 250.9 becomes 250 ms.
            const int ms = int(script_utils::toNumber(c.arg(1)));
            return QVariant(repeat ? timers->setInterval(callback, ms) : timers->setTimeout(callback, ms));
        };
    };
    const auto stopper = [weakTimers, done](bool repeat) {
        return [weakTimers, done, repeat](const HostCall &c) {
            // Once the page has stopped there is nothing left to cancel, so the call does nothing
            // and still succeeds; a script's cleanup code does not fail for coming late.
            if (const auto timers = weakTimers.lock()) {
                const int id = int(script_utils::toNumber(c.arg(0)));
                repeat ? timers->clearInterval(id) : timers->clearTimeout(id);
            }
            return done();
        };
    };
    object.function(QStringLiteral("setTimeout"), starter(false))
        .function(QStringLiteral("setInterval"), starter(true))
        .function(QStringLiteral("clearTimeout"), stopper(false))
        .function(QStringLiteral("clearInterval"), stopper(true));
    return object;
}

} // namespace

// The three references are stored, not owned, so the engine objects and the clock must outlive the
// runner.
ScriptEngineDataRunner::ScriptEngineDataRunner(ScriptEngine &scripts, JsEngine &engine, Clock &clock) :
    m_scripts(scripts),
    m_engine(engine),
    m_clock(clock)
{
}

ScriptEngineDataRunner::~ScriptEngineDataRunner() = default;

void ScriptEngineDataRunner::pageStopped()
{
    // Drops the lasting strong reference, which ends the running timers and makes the weak
    // pointers in `api` objects that scripts still hold expire.
    m_timers.reset();
}

// A script error is handed on with its text. A filter that finishes without returning anything is
// a success with an undefined value, so callers have to check for both.
Result<QJsonValue> ScriptEngineDataRunner::runFilter(const QString &script, const QJsonValue &data,
                                                     const QJsonObject &res)
{
    const Result<QVariant> result = m_scripts.executeFilterScript(script, data.toVariant(), res.toVariantMap());
    if (!result.ok())
        return Result<QJsonValue>::failure(result.error());
    return toJson(result.value());
}

Status ScriptEngineDataRunner::runDriver(const QString &script, const DriverRun &run)
{
    const QVariantMap graphic{{QStringLiteral("graphicId"), run.graphicId},
                              {QStringLiteral("graphicName"), run.graphicName},
                              {QStringLiteral("graphicType"), run.graphicType},
                              {QStringLiteral("pageId"), QString()}};
    // The timers are kept across runs rather than made for each one. An interval started in one
    // run keeps ticking after it, and a later run can clear it by its id; a ScriptAPI per run
    // would end the timers as soon as the run returned.
    if (!m_timers) {
        ScriptApiServices services;
        services.engine = &m_engine;
        services.clock = &m_clock;
        m_timers = std::make_shared<ScriptAPI>(ScriptContext{}, ScriptApiOptions{}, services);
    }
    // Without a DriverScriptAPI the script still runs, but its `api` has no functions at all,
    // timers included.
    const HostObject api = run.api ? driverApiObject(run.api, m_engine, m_timers) : HostObject();
    const bool ok = m_scripts.executeDriverScript(script, run.data.toVariant(), QVariantMap(), graphic, api,
                                                  DriverScriptContext{run.tagId, run.tagName, run.graphicId,
                                                                      run.graphicName});
    // The engine reports just true or false here, so the status carries a fixed text and not the
    // script's own error message.
    return ok ? Status() : Status::failure(QStringLiteral("Driver script failed"));
}

Status ScriptEngineDataRunner::compile(const QString &script)
{
    const ValidationResult validation = m_scripts.validateScript(script);
    return validation.valid ? Status() : Status::failure(validation.error);
}

// The inputs reach the expression as one map: with {"t1": 20}, `val.t1 + 1` gives 21. An invalid
// result comes back as undefined, not null.
QJsonValue ScriptEngineDataRunner::evaluateExpression(const QString &expression, const QJsonObject &inputs)
{
    return toJson(m_scripts.evaluateExpression(expression, inputs.toVariantMap()));
}

// Here `val` is the bare value and not a map, so `val * 2` over 21 gives 42.
QJsonValue ScriptEngineDataRunner::evaluateValueExpression(const QString &expression, const QJsonValue &val)
{
    return toJson(m_scripts.evaluateExpression(expression, val.toVariant()));
}

} // namespace velmora::data
