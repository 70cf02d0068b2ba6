/*
 * Runs page filter and driver scripts through a real ScriptEngine and ScadaDataManager, with time
 * taken from a VirtualClock and HTTP answered by a stub. A static source delivers temp = 62.5, an
 * expression source doubles it, and a graphic binding passes temp through the filter script and
 * then the driver script. Property writes made by the driver script land in the fixture's applied
 * list, which the tests compare. Page tests pick their scripts through page() and start the flow
 * with initPage. The template test goes past the manager and calls the runner directly.
 */
#include "data/pipeline/scada_data_manager.h"
#include "data/pipeline/script_templates.h"
#include "data/scripting/script_engine_data_runner.h"
#include "data/sources/built_in_drivers.h"
#include "data/sources/data_http_client.h"
#include "data/sources/static_data_source_driver.h"

#include "core/base/virtual_clock.h"
#include "runtime/js/js_engine.h"
#include "runtime/script/script_engine.h"

#include <gtest/gtest.h>

#include <QJsonArray>

using namespace velmora;
using namespace velmora::data;

namespace {

// Calls done with a failed reply before send returns, so nothing touches the network and no
// request is left pending when a test ends.
class NoHttp : public DataHttpClient
{
public:
    void send(const DataHttpRequest &, std::function<void(const DataHttpReply &)> done) override
    {
        done(DataHttpReply{false, 0, {}, {}, QStringLiteral("offline")});
    }
};

// The page's filter and driver scripts on the real script engine.
class ScriptedPipelineTest : public ::testing::Test
{
protected:
    // The order is fixed by the dependencies: the runner is built from *scripts and the manager
    // takes runner.get(), so each object must exist before the next one is made.
    ScriptedPipelineTest()
    {
        ScriptEngine::Dependencies deps;
        deps.clock = &clock;
        scripts = std::make_unique<ScriptEngine>(deps);
        runner = std::make_unique<ScriptEngineDataRunner>(*scripts, JsEngine::shared(), clock);
        data = std::make_unique<ScadaDataManager>(
            ScadaDataManager::Services{clock, runner.get(), &http,
                                       [this](const QString &graphicId, const QString &path, const QJsonValue &value) {
                                           // Graphic and path are joined into one key, such as
                                           // btn:config.style.backgroundColor, so a single list
                                           // comparison checks target, value and order together.
                                           applied.append({graphicId + u':' + path, value});
                                       }});
        // Registering the factories is a separate step after construction because the tag reader
        // below goes through data, which must be assigned before a driver reads a tag.
        data->init(builtInDriverFactories({clock, http,
                                           [this](const QString &expression, const QJsonObject &inputs) {
                                               return runner->evaluateExpression(expression, inputs);
                                           },
                                           [this](const QString &tagId) {
                                               const TagValue *cached = data->getTagValue(tagId);
                                               // A tag without a cached value reads as Undefined,
                                               // which keeps it distinct from a tag whose stored
                                               // value is null.
                                               return cached ? cached->value : QJsonValue(QJsonValue::Undefined);
                                           }}));
    }

    // Builds one page with source s1 feeding temp, source x1 computing from temp, and graphic btn
    // bound to temp. Either script may be empty, which tests use when they look at only one part
    // of the flow.
    PageDataSourceGroup page(const QString &filter, const QString &driver) const
    {
        PageDataSourceGroup group;
        group.pageId = QStringLiteral("p");
        group.dataSources = {
            QJsonObject{{QStringLiteral("id"), QStringLiteral("s1")},
                        {QStringLiteral("type"), QStringLiteral("static")},
                        {QStringLiteral("properties"),
                         QJsonObject{{QStringLiteral("variables"),
                                      QJsonArray{QJsonObject{{QStringLiteral("tagId"), QStringLiteral("temp")},
                                                             {QStringLiteral("value"), 62.5}}}}}}},
            QJsonObject{{QStringLiteral("id"), QStringLiteral("x1")},
                        {QStringLiteral("type"), QStringLiteral("expression")},
                        {QStringLiteral("config"),
                         QJsonObject{{QStringLiteral("expression"), QStringLiteral("val.temp * 2")},
                                     {QStringLiteral("dependencies"), QJsonArray{QStringLiteral("temp")}}}}}};
        VariableRecord temp;
        temp.tagId = QStringLiteral("temp");
        temp.dataSourceId = QStringLiteral("s1");
        // The unit travels in extra, and the filter script reads it back as res.unit.
        temp.extra.insert(QStringLiteral("unit"), QStringLiteral("℃"));
        VariableRecord doubled;
        doubled.tagId = QStringLiteral("doubled");
        // Ties the result of x1 to a tag name; the expression config itself names only its input,
        // temp.
        doubled.dataSourceId = QStringLiteral("x1");
        group.variables = {temp, doubled};
        GraphicBindingRecord binding;
        binding.graphicId = QStringLiteral("btn");
        binding.tagId = QStringLiteral("temp");
        binding.filterScript = filter;
        binding.driverScript = driver;
        group.graphicBindings = {binding};
        return group;
    }

    // Members are destroyed in reverse order, so the manager goes before the runner it points to,
    // the runner before the engine, and all of them before http and clock.
    VirtualClock clock;
    NoHttp http;
    std::unique_ptr<ScriptEngine> scripts;
    std::unique_ptr<ScriptEngineDataRunner> runner;
    std::unique_ptr<ScadaDataManager> data;
    QList<QPair<QString, QJsonValue>> applied;
};

// With 62.5 the filter yields the text 62.5℃ and, being above 50, the colour #f0a020. The driver
// script then finds 62.5 > 60 and shows alarm_light as well. The expected list follows the order
// of the script's calls.
TEST_F(ScriptedPipelineTest, FilterOutputReachesTheDriverScriptWhichSetsProperties)
{
    data->initPage(
        page(QStringLiteral(
                 "function filter(data, res) {\n"
                 "  const n = Number(data);\n"
                 "  return {number: n, text: n.toFixed(1) + res.unit, color: n > 50 ? '#f0a020' : '#18a058'};\n"
                 "}"),
             QStringLiteral("api.setText(data.text); api.setBackground(data.color);"
                            "if (data.number > 60) api.showGraphic('alarm_light');")));
    const QList<QPair<QString, QJsonValue>> expected{{QStringLiteral("btn:config.customProps.text"),
                                                      QStringLiteral("62.5℃")},
                                                     {QStringLiteral("btn:config.style.backgroundColor"),
                                                      QStringLiteral("#f0a020")},
                                                     {QStringLiteral("alarm_light:visible"), true}};
    EXPECT_EQ(applied, expected);
    // The call is recorded under btn, whose script made it, although the resulting write went to
    // alarm_light.
    EXPECT_EQ(data->dataDriverEngine().getScriptOutput(QStringLiteral("btn"))->calledShowGraphic,
              QJsonArray{QStringLiteral("alarm_light")});
}

TEST_F(ScriptedPipelineTest, ExpressionSourcesComputeFromTheirInputs)
{
    // The clock is never advanced here, so the static value must arrive and the expression must be
    // evaluated (62.5 * 2 = 125) before initPage returns.
    data->initPage(page({}, {}));
    ASSERT_NE(data->getTagValue(QStringLiteral("doubled")), nullptr);
    EXPECT_EQ(data->getTagValue(QStringLiteral("doubled"))->value.toDouble(), 125);
}

TEST_F(ScriptedPipelineTest, DriverScriptsReadTagsAndAFailingScriptStopsNothing)
{
    // The error is thrown after setText, so this shows that a write made before a failure is kept
    // and that the failure does not escape initPage.
    data->initPage(
        page({}, QStringLiteral("const t = api.readTag('temp'); api.setText(String(t.value) + '/' + t.quality);"
                                "throw new Error('after');")));
    ASSERT_EQ(applied.size(), 1);
    EXPECT_EQ(applied.first().second.toString(), QLatin1String("62.5/good"));
    // An unclosed parenthesis cannot be parsed; compile reports that in its result.
    EXPECT_EQ(runner->compile(QStringLiteral("return (")).ok(), false);
}

TEST_F(ScriptedPipelineTest, DriverTimersRunLaterAndEndWithThePage)
{
    // Both timers count virtual milliseconds from page start: the timeout is due at 500 and the
    // first interval tick at 1000, giving one write and then two.
    data->initPage(page({}, QStringLiteral("api.setTimeout(() => api.setText('later'), 500);"
                                           "api.setInterval(() => api.setOpacity(0.5), 1000);")));
    EXPECT_TRUE(applied.isEmpty());
    clock.advance(500);
    ASSERT_EQ(applied.size(), 1);
    EXPECT_EQ(applied.first().second.toString(), QLatin1String("later"));
    clock.advance(500);
    EXPECT_EQ(applied.size(), 2);
    // An interval that outlived the page would tick five more times in the next 5000 ms, so an
    // unchanged count of 2 proves that it was cancelled.
    data->destroyPage();
    clock.advance(5000);
    EXPECT_EQ(applied.size(), 2);
}

// The editor's example filter and every driver template run on the engine as shipped.
TEST_F(ScriptedPipelineTest, TheExampleFilterAndEveryDriverTemplateRun)
{
    namespace templates = script_templates;
    // Wrapping and unwrapping must be exact inverses, otherwise a filter body would change each
    // time it is stored and read back.
    const QString stored = templates::wrapFilterBody(templates::exampleFilterBody());
    EXPECT_EQ(templates::filterBodyOf(stored), templates::exampleFilterBody());
    // Text without the wrapper is not taken as a body; the default body comes back instead.
    EXPECT_EQ(templates::filterBodyOf(QStringLiteral("return 1;")), QLatin1String(templates::DEFAULT_FILTER_BODY));
    const auto filtered = runner->runFilter(stored, 85, templates::filterTestContext());
    ASSERT_TRUE(filtered.ok()) << qPrintable(filtered.error());
    EXPECT_EQ(filtered.value().toObject().value(QLatin1String("color")).toString(), QLatin1String("#d03050"));
    EXPECT_EQ(filtered.value().toObject().value(QLatin1String("text")).toString(), QStringLiteral("85.0℃"));

    const QJsonObject context = templates::driverTestContext();
    for (const auto &entry : templates::driverTemplates()) {
        SCOPED_TRACE(qPrintable(entry.key));
        // Each template gets its own API object, so the record checked at the end holds this
        // script's calls alone. The write callback does nothing because the record is what the
        // test reads.
        auto api = std::make_shared<DriverScriptAPI>(context.value(QLatin1String("graphicId")).toString(),
                                                     DriverScriptAPI::Services{[](const QString &, const QString &,
                                                                                  const QJsonValue &) {},
                                                                               nullptr, &http, &clock});
        const DriverRun run{context.value(QLatin1String("graphicId")).toString(),
                            context.value(QLatin1String("graphicName")).toString(),
                            QStringLiteral("button"),
                            context.value(QLatin1String("tagId")).toString(),
                            context.value(QLatin1String("tagName")).toString(),
                            templates::driverTestData(),
                            api};
        EXPECT_TRUE(runner->runDriver(entry.script, run).ok());
        // A script could run without error and still do nothing, so each template must also have
        // set at least one property.
        EXPECT_FALSE(api->record().settedGraphicProps.isEmpty());
    }
}

} // namespace
