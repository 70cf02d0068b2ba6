/*
 * Runs a page timer's script in the JavaScript engine. start() builds a shared state of page and
 * output lines, wraps it in two host objects, "__timer" and "api", and puts a prelude before the
 * user's script that turns them into the names scripts use, such as page, utils and timer. Host
 * calls then act on the page or add output lines. The result carries the output, any error and,
 * when the script yields one, the promise still to be settled. The callbacks share the state, so
 * it outlives start() for asynchronous work.
 */
#include "runtime/behaviour/timer_environment.h"

#include "core/base/js_number.h"
#include "core/page/base_page.h"
#include "runtime/behaviour/event_records.h"
#include "runtime/js/js_engine.h"
#include "runtime/script/script_utilities.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace velmora {

namespace {

// One line, so that line numbers of the user's script stay its own.
const QString kPrelude = QStringLiteral(
    "const __t = __timer; "
    "const page = __t.hasPage ? { id: __t.pageId, name: __t.pageName, width: __t.pageWidth, height: __t.pageHeight, "
    "getGraphics: () => __t.graphics(), "
    "getGraphicById: (id) => { const g = __t.graphic(id); if (!g) return null; return { id: g.id, type: g.type, "
    "getProperty: (path, d) => __t.property(id, path, d), getPosition: () => ({ x: g.x, y: g.y }), "
    "getSize: () => ({ width: g.width, height: g.height }) }; }, "
    "updateGraphicProperty: (id, path, value) => __t.updateProperty(id, path, value), "
    "moveGraphic: (id, x, y) => __t.move(id, x, y), "
    "batchUpdateGraphics: (list) => { for (const u of list || []) __t.update(u.id, u.properties); }, "
    "refreshDisplay: () => {} } : null; "
    "const utils = { log: (...values) => __t.log(values.map((v) => (typeof v === 'object' && v !== null ? "
    "JSON.stringify(v) : String(v))).join(' ')), "
    "formatDate: (d) => __t.formatDate(d === undefined ? undefined : Number(d)), "
    "random: (min, max) => min + Math.random() * (max - min), sleep: (ms) => api.sleep(ms) }; "
    "const timer = { id: __t.timerId, getCurrentTimer: () => __t.timerRecord, "
    "getExecutionCount: () => __t.executeCount || 0 }; "
    "const data = { getValue: () => null, setValue: () => undefined }; "
    "const showGraphic = (id) => __t.update(id, { visible: true }); "
    "const hideGraphic = (id) => __t.update(id, { visible: false }); "
    "const setGraphicProps = (id, props) => __t.update(id, props); "
    "const moveGraphic = (id, x, y) => __t.move(id, x, y); "
    "const setTimeout = (fn, ms) => api.setTimeout(fn, ms); const clearTimeout = (id) => api.clearTimeout(id); "
    "const setInterval = (fn, ms) => api.setInterval(fn, ms); const clearInterval = (id) => api.clearInterval(id); "
    "const sleep = (ms) => api.sleep(ms); "
    "return (async () => {");

QString jsonText(const QVariant &value)
{
    const QJsonValue v = QJsonValue::fromVariant(value);
    if (v.isObject())
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    if (v.isArray())
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    // A JSON document here is built from an object or array, so the string is wrapped in an array
    // and the brackets are cut off again: hi becomes ["hi"] and then "hi", with its quotes and
    // escapes kept.
    if (v.isString())
        return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    // Formats the number as JavaScript prints it, so output lines match what a script would show
    // for the same value.
    if (v.isDouble())
        return js::numberToString(v.toDouble());
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return QStringLiteral("null");
}

// Shared by the host callbacks of one run. The page pointer clears itself when the page is
// destroyed, so callbacks that fire later find null and leave the page alone.
struct RunState
{
    QPointer<BasePage> page;
    QStringList lines;
};

// An empty change set or a page that is gone makes this a no-op, so a late call from a script does
// no harm to the run.
void applyChange(RunState &state, const QString &id, const QJsonObject &changes)
{
    if (state.page && !changes.isEmpty())
        state.page->updateGraphic(id, changes);
}

// Builds the "__timer" object behind the prelude. Its values, such as page size and execution
// count, are taken once at the start and stay fixed for the run, while its functions look at the
// page each time they are called. The clock is captured by reference and must outlive the
// callbacks.
HostObject pageMembers(const std::shared_ptr<RunState> &state, const TimerRecord &timer, Clock &clock)
{
    HostObject host;
    BasePage *page = state->page;
    host.value(QStringLiteral("hasPage"), page != nullptr)
        .value(QStringLiteral("timerId"), timer.id)
        .value(QStringLiteral("executeCount"), timer.executeCount)
        .value(QStringLiteral("timerRecord"), timer.toJSON().toVariantMap());
    if (page) {
        host.value(QStringLiteral("pageId"), page->id())
            .value(QStringLiteral("pageName"), page->name())
            .value(QStringLiteral("pageWidth"), page->width())
            .value(QStringLiteral("pageHeight"), page->height());
    }
    const auto graphic = [state](const QVariant &id) {
        return state->page ? state->page->findGraphicById(id.toString()) : nullptr;
    };
    host.function(QStringLiteral("log"),
                  [state](const HostCall &c) -> Result<QVariant> {
                      state->lines << c.arg(0).toString();
                      return QVariant();
                  })
        .function(QStringLiteral("graphics"),
                  [state](const HostCall &) -> Result<QVariant> {
                      QVariantList list;
                      if (state->page)
                          for (const GraphicPtr &g : state->page->graphics())
                              list << g->toJSON().toVariantMap();
                      return QVariant(list);
                  })
        .function(QStringLiteral("graphic"),
                  [graphic](const HostCall &c) -> Result<QVariant> {
                      const GraphicPtr g = graphic(c.arg(0));
                      // The prelude tests for this null and makes getGraphicById() return null in
                      // turn.
                      if (!g)
                          return QVariant::fromValue(nullptr);
                      // Position and size are a snapshot: after moving a graphic, a script must
                      // fetch it again to see the new values from getPosition().
                      const QPointF p = g->getPosition();
                      const QSizeF s = g->getSize();
                      return QVariant(QVariantMap{{QStringLiteral("id"), g->id()},
                                                  {QStringLiteral("type"), g->type()},
                                                  {QStringLiteral("x"), p.x()},
                                                  {QStringLiteral("y"), p.y()},
                                                  {QStringLiteral("width"), s.width()},
                                                  {QStringLiteral("height"), s.height()}});
                  })
        .function(QStringLiteral("property"),
                  [graphic](const HostCall &c) -> Result<QVariant> {
                      const GraphicPtr g = graphic(c.arg(0));
                      const QJsonValue v = g ? g->getProperty(c.arg(1).toString()) : QJsonValue::Undefined;
                      // The script's default stands in for a missing graphic, a missing property
                      // and a null one. Values such as 0, false or an empty string are returned as
                      // they are.
                      return v.isUndefined() || v.isNull() ? c.arg(2) : v.toVariant();
                  })
        .function(QStringLiteral("update"),
                  [state](const HostCall &c) -> Result<QVariant> {
                      applyChange(*state, c.arg(0).toString(), QJsonObject::fromVariantMap(c.arg(1).toMap()));
                      return QVariant();
                  })
        .function(QStringLiteral("updateProperty"),
                  [state](const HostCall &c) -> Result<QVariant> {
                      const QString id = c.arg(0).toString();
                      const GraphicPtr graphic = state->page ? state->page->findGraphicById(id) : nullptr;
                      // The present config goes along so that changing one nested property keeps
                      // the others beside it.
                      const QJsonObject current =
                          graphic ? QJsonObject{{QStringLiteral("config"), graphic->config()}} : QJsonObject();
                      applyChange(*state, id,
                                  nestedPropertyChange(c.arg(1).toString(), QJsonValue::fromVariant(c.arg(2)), current));
                      return QVariant();
                  })
        .function(QStringLiteral("move"),
                  [state](const HostCall &c) -> Result<QVariant> {
                      if (state->page)
                          state->page->moveGraphic(c.arg(0).toString(), c.arg(1).toDouble(), c.arg(2).toDouble());
                      return QVariant();
                  })
        .function(QStringLiteral("formatDate"), [&clock](const HostCall &c) -> Result<QVariant> {
            // Without an argument the current time of the injected clock is used. The result is in
            // local time, with month and day unpadded and the time padded, for example 2024/3/5
            // 07:08:09.
            const qint64 ms = c.has(0) ? qint64(c.arg(0).toDouble()) : clock.nowMs();
            return QVariant(QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy/M/d HH:mm:ss")));
        });
    return host;
}

// The api callbacks of a timer run act on the page and write output lines.
ScriptApiOptions apiOptions(const std::shared_ptr<RunState> &state)
{
    ScriptApiOptions options;
    // Separates pure moves from other changes. Properties made up of nothing but x and y go to
    // moveGraphic(); a mix such as x with visible goes to updateGraphic() as a whole. An unknown
    // graphic or a page that is gone is ignored.
    options.onGraphicChange = [state](const QString &id, const QVariantMap &props) {
        BasePage *page = state->page;
        const GraphicPtr g = page ? page->findGraphicById(id) : nullptr;
        if (!g)
            return;
        // The emptiness test is needed because all_of is true for an empty range, which would make
        // an empty change look like a move.
        const bool moveOnly = !props.isEmpty() && std::all_of(props.keyBegin(), props.keyEnd(), [](const QString &k) {
            return k == QLatin1String("x") || k == QLatin1String("y");
        });
        if (!moveOnly) {
            page->updateGraphic(id, QJsonObject::fromVariantMap(props));
            return;
        }
        const QPointF at = g->getPosition();
        // A coordinate that is absent or null keeps its present value: {x: 50} on a graphic at
        // (10, 20) moves it to (50, 20).
        const auto coordinate = [&props](const QString &key, double current) {
            const QVariant v = props.value(key);
            return v.isValid() && !v.isNull() ? v.toDouble() : current;
        };
        const double x = coordinate(QStringLiteral("x"), at.x());
        const double y = coordinate(QStringLiteral("y"), at.y());
        // Compared exactly; a graphic already in place is not moved, and the output says so
        // instead.
        if (x == at.x() && y == at.y()) {
            state->lines << QStringLiteral("[skip] %1 已在目标位置 (%2, %3)，跳过移动")
                                .arg(id, js::numberToString(x), js::numberToString(y));
            return;
        }
        page->moveGraphic(id, x, y);
    };
    options.onLog = [state](const QString &level, const QString &message) {
        state->lines << QStringLiteral("[%1] %2").arg(level, message);
    };
    options.onNotify = [state](const QString &message, const QString &level) {
        // A notification without a level is listed as "info".
        state->lines << QStringLiteral("[notify:%1] %2").arg(level.isEmpty() ? QStringLiteral("info") : level, message);
    };
    options.onAlarmTrigger = [state](const QVariantMap &config) {
        state->lines << QStringLiteral("[alarm:%1] %2")
                            .arg(config.value(QStringLiteral("level")).toString(),
                                 config.value(QStringLiteral("message")).toString());
    };
    // This callback only records the request as an output line, for example "[writeTag] T1 = 5";
    // page switches and alarms below and above are handled the same way.
    options.onTagWrite = [state](const QString &tagId, const QVariant &value) {
        state->lines << QStringLiteral("[writeTag] %1 = %2").arg(tagId, jsonText(value));
    };
    options.onSwitchPage = [state](const QString &pageId) { state->lines << QStringLiteral("[switchPage] ") + pageId; };
    return options;
}

} // namespace

TimerEnvironment::TimerEnvironment(JsEngine &engine, ScriptApiServices apiServices) :
    m_engine(engine),
    m_apiServices(std::move(apiServices))
{
    // Replaces whatever engine the caller put in, so the script API and the timer's own run use
    // the same one.
    m_apiServices.engine = &engine;
}

// The page may be null: the script then sees page as null, while its timer and utils remain
// usable. The API services must contain a clock, which is dereferenced below.
TimerRunStart TimerEnvironment::start(const TimerRecord &timer, BasePage *page)
{
    auto state = std::make_shared<RunState>();
    state->page = page;
    TimerRunStart started;
    // Shared ownership lets the API object live on in the returned record, since a script waiting
    // on a sleep or timeout still needs it after start() returns.
    started.api = std::make_shared<ScriptAPI>(ScriptContext{QString(), {}, QStringLiteral("timer")}, apiOptions(state),
                                              m_apiServices);
    SandboxRun run;
    run.scriptId = timer.id;
    // The prelude ends by opening an async function, so the script may use await. The line break
    // before the closing part matters: without it, a script ending in a // comment would comment
    // out the closing brackets.
    run.body = kPrelude + timer.script + QStringLiteral("\n})();");
    run.budget = RUN_BUDGET;
    run.environment.object(QStringLiteral("__timer"), pageMembers(state, timer, *m_apiServices.clock))
        .object(QStringLiteral("api"), started.api->hostObject());
    const JsOutcome outcome = m_engine.run(run);
    // Joined before the outcome is tested, so a failed run still shows the lines it wrote before
    // the error.
    started.output = state->lines.join(QLatin1Char('\n'));
    // An exception thrown in the script's body does not surface as a thrown error, because an
    // async function turns it into a rejected promise. A syntax error is different: it prevents
    // the body from running and is flagged as a compile error.
    if (!outcome.ok) {
        started.compileError = outcome.error.kind == JsError::Kind::Syntax;
        started.failed = true;
        started.error = outcome.error.message;
        return started;
    }
    // The wrapper returns a promise even for a script without await; it is handed on so that the
    // caller can follow how the run ends.
    if (outcome.value.typeId() == qMetaTypeId<JsPromiseRef>())
        started.pending = outcome.value.value<JsPromiseRef>();
    return started;
}

} // namespace velmora
