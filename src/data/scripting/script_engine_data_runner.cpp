#include "data/scripting/script_engine_data_runner.h"

#include "data/pipeline/driver_script_api.h"
#include "runtime/js/js_engine.h"
#include "runtime/script/script_engine.h"

#include <QJsonDocument>

namespace velmora::data {

namespace {

QJsonValue toJson(const QVariant &value)
{
    return value.isValid() ? QJsonValue::fromVariant(value) : QJsonValue(QJsonValue::Undefined);
}

QString text(const HostCall &call, int index)
{
    return call.arg(index).toString();
}

// The driver script's `api` over one DriverScriptAPI.
HostObject driverApiObject(const std::shared_ptr<DriverScriptAPI> &api, JsEngine &engine)
{
    const auto done = [](QVariant value = {}) { return Result<QVariant>(std::move(value)); };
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
                      return done(tag.isNull() ? QVariant::fromValue(nullptr) : tag.toVariant());
                  })
        .function(QStringLiteral("writeTag"),
                  [api, done](const HostCall &c) {
                      api->writeTag(text(c, 0), toJson(c.arg(1)));
                      return done();
                  })
        .function(QStringLiteral("httpGet"), http(QStringLiteral("GET")))
        .function(QStringLiteral("httpPost"), http(QStringLiteral("POST")));
    return object;
}

} // namespace

ScriptEngineDataRunner::ScriptEngineDataRunner(ScriptEngine &scripts, JsEngine &engine) :
    m_scripts(scripts),
    m_engine(engine)
{
}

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
    const HostObject api = run.api ? driverApiObject(run.api, m_engine) : HostObject();
    const bool ok = m_scripts.executeDriverScript(script, run.data.toVariant(), QVariantMap(), graphic, api,
                                                  DriverScriptContext{run.tagId, run.tagName, run.graphicId,
                                                                      run.graphicName});
    return ok ? Status() : Status::failure(QStringLiteral("Driver script failed"));
}

Status ScriptEngineDataRunner::compile(const QString &script)
{
    const ValidationResult validation = m_scripts.validateScript(script);
    return validation.valid ? Status() : Status::failure(validation.error);
}

QJsonValue ScriptEngineDataRunner::evaluateExpression(const QString &expression, const QJsonObject &inputs)
{
    return toJson(m_scripts.evaluateExpression(expression, inputs.toVariantMap()));
}

} // namespace velmora::data
