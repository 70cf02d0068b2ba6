/*
 * Follows a tag value from its source through the shared filter chain and the graphic bindings to
 * the output handler and the driver scripts. A test calls start() with its bindings, which creates
 * the static driver, and then sets tag values on that driver as input. Each value that gets
 * through gives one output per matching binding, with the filter and driver scripts handled by a
 * fake runner that records them. The virtual clock lets a test step through the time window that
 * limits driver runs.
 */
#include "data/pipeline/scada_data_manager.h"
#include "data/sources/static_data_source_driver.h"
#include "fake_script_runner.h"

#include "core/base/virtual_clock.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::data;
using velmora::testing::FakeScriptRunner;

namespace {

class BridgeTest : public ::testing::Test
{
protected:
    BridgeTest()
    {
        // The factory runs only when a page starts, so source stays null until start() has been
        // called.
        data.init({{QStringLiteral("static"), [this](const QJsonObject &) {
                        auto driver = std::make_unique<StaticDataSourceDriver>(clock);
                        source = driver.get();
                        return driver;
                    }}});
        data.setOutputHandler([this](const BridgeOutput &output) { outputs.append(output); });
        // Joins the value and the tag id, so a result shows which value and which tag reached the
        // filter: 3 on "t" gives "3t". The key "wrap" is what a binding names as its filter
        // script.
        scripts.filters[QStringLiteral("wrap")] = [](const QJsonValue &value, const QJsonObject &res) {
            const QString text = value.toVariant().toString() + res.value(QLatin1String("tagId")).toString();
            return Result<QJsonValue>(QJsonObject{{QStringLiteral("text"), text}});
        };
    }

    static GraphicBindingRecord binding(const QString &graphicId, const QString &tagId, const QString &filter = {},
                                        const QString &driver = {})
    {
        GraphicBindingRecord record;
        record.graphicId = graphicId;
        record.graphicName = graphicId + QStringLiteral("-name");
        record.tagId = tagId;
        record.filterScript = filter;
        record.driverScript = driver;
        return record;
    }

    void start(QList<GraphicBindingRecord> bindings)
    {
        PageDataSourceGroup group;
        group.pageId = QStringLiteral("p");
        // Has no "enabled" field and is started all the same, so a source counts as enabled unless
        // it says otherwise.
        group.dataSources = {QJsonObject{{QStringLiteral("id"), QStringLiteral("s1")},
                                         {QStringLiteral("type"), QStringLiteral("static")}}};
        VariableRecord variable;
        variable.tagId = QStringLiteral("t");
        variable.tagName = QStringLiteral("Temperature");
        variable.dataSourceId = QStringLiteral("s1");
        group.variables = {variable};
        group.graphicBindings = std::move(bindings);
        data.initPage(group);
        // A failed assertion here leaves only this helper, not the test that called it.
        ASSERT_NE(source, nullptr);
    }

    VirtualClock clock;
    FakeScriptRunner scripts;
    // Declared after the clock and the script runner because it takes both by reference.
    ScadaDataManager data{{clock, &scripts, nullptr, {}}};
    StaticDataSourceDriver *source = nullptr;
    QList<BridgeOutput> outputs;
};

TEST_F(BridgeTest, BindingsWithoutScriptsRunNoFilterAndNoDriver)
{
    start({binding(QStringLiteral("g1"), QStringLiteral("t"))});
    source->setTagValue(QStringLiteral("t"), 1);
    EXPECT_EQ(scripts.filterRuns, 0);
    EXPECT_TRUE(scripts.driverRuns.isEmpty());
    ASSERT_EQ(outputs.size(), 1);
    EXPECT_EQ(outputs.first().value.toInt(), 1);
}

TEST_F(BridgeTest, ADriverWithoutAFilterGetsAnEmptyRecordAndItsBindingContext)
{
    start({binding(QStringLiteral("g1"), QStringLiteral("t"), {}, QStringLiteral("api.setText(1)"))});
    source->setTagValue(QStringLiteral("t"), 1);
    ASSERT_EQ(scripts.driverRuns.size(), 1);
    const DriverRun &run = scripts.driverRuns.first().second;
    // Without a filter the driver script does not receive the raw value 1 but an empty object.
    EXPECT_EQ(run.data, QJsonValue(QJsonObject()));
    // The tag name comes from the variable and the graphic name from the binding, so the run joins
    // both records.
    EXPECT_EQ(run.tagName, QLatin1String("Temperature"));
    EXPECT_EQ(run.graphicName, QLatin1String("g1-name"));
    EXPECT_NE(run.api, nullptr);
}

TEST_F(BridgeTest, ABurstRunsTheDriverAtOnceAndAgainWithItsLastValueWhenTheWindowEnds)
{
    start({binding(QStringLiteral("g1"), QStringLiteral("t"), QStringLiteral("wrap"), QStringLiteral("driver"))});
    // The value 1 runs the driver at once. The values 2 at time 50 and 3 at time 70 are held back,
    // and at 100 a single run takes the latest, "3t". The window counts from the first run; if
    // each value restarted it, nothing would run at 100.
    source->setTagValue(QStringLiteral("t"), 1);
    clock.advance(50);
    source->setTagValue(QStringLiteral("t"), 2);
    clock.advance(20);
    source->setTagValue(QStringLiteral("t"), 3);
    ASSERT_EQ(scripts.driverRuns.size(), 1);
    clock.advance(30);
    ASSERT_EQ(scripts.driverRuns.size(), 2);
    EXPECT_EQ(scripts.driverRuns.last().second.data.toObject().value(QLatin1String("text")).toString(),
              QLatin1String("3t"));
    // With no new value waiting, the end of a later window causes no further run.
    clock.advance(1000);
    EXPECT_EQ(scripts.driverRuns.size(), 2);
}

TEST_F(BridgeTest, TwoGraphicsOnOneTagKeepTheirOwnFilters)
{
    scripts.filters[QStringLiteral("double")] = [](const QJsonValue &value, const QJsonObject &) {
        return QJsonValue(QJsonObject{{QStringLiteral("text"), value.toDouble() * 2}});
    };
    start({binding(QStringLiteral("g1"), QStringLiteral("t"), QStringLiteral("wrap")),
           binding(QStringLiteral("g2"), QStringLiteral("t"), QStringLiteral("double"))});
    // The same 4 reaches both bindings: "wrap" makes it "4t" and "double" makes it 8, with outputs
    // in the order of the bindings.
    source->setTagValue(QStringLiteral("t"), 4);
    ASSERT_EQ(outputs.size(), 2);
    EXPECT_EQ(outputs[0].filtered.toObject().value(QLatin1String("text")).toString(), QLatin1String("4t"));
    EXPECT_EQ(outputs[1].filtered.toObject().value(QLatin1String("text")).toDouble(), 8);
}

TEST_F(BridgeTest, TheChainRunsBeforeBindingsAndADeadbandStopsSmallSteps)
{
    data.dataPipeline().registerFilter(
        FilterDefinition{{},
                         QStringLiteral("db"),
                         true,
                         0,
                         {{QStringLiteral("type"), QStringLiteral("deadband")}, {QStringLiteral("threshold"), 1}}});
    start({binding(QStringLiteral("g1"), QStringLiteral("t"))});
    // With a threshold of 1, the step from 10 to 10.4 is only 0.4 and is stopped before it reaches
    // a binding. The 12 is 2 away from 10 and passes, leaving two outputs.
    source->setTagValue(QStringLiteral("t"), 10);
    source->setTagValue(QStringLiteral("t"), 10.4);
    source->setTagValue(QStringLiteral("t"), 12);
    ASSERT_EQ(outputs.size(), 2);
    EXPECT_EQ(outputs[1].value.toDouble(), 12);
    data.dataPipeline().clear();
}

TEST_F(BridgeTest, BindingsToAWholeSourceFollowEveryTagOfItAndStopWithThePage)
{
    // A binding to a whole source carries the source's id in place of a tag id as well as in its
    // own field.
    GraphicBindingRecord whole = binding(QStringLiteral("g1"), QStringLiteral("s1"));
    whole.dataSourceId = QStringLiteral("s1");
    start({whole});
    // The page declares no variable for "u", yet it gives an output too, because the binding
    // follows the source and not a list of tags.
    source->setTagValues({{QStringLiteral("t"), 1}, {QStringLiteral("u"), 2}});
    EXPECT_EQ(outputs.size(), 2);
    data.destroyPage();
    EXPECT_FALSE(data.dataSourceManager().initialized());
}

} // namespace
