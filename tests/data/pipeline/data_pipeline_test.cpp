/*
 * Checks how the data pipeline turns a raw tag value into what a graphic shows. Two paths are
 * exercised: a chain of built-in steps, where one step's output is the next one's input, and a
 * filter script, whose result is remembered so that a later failure or an unchanged value can be
 * recognised. The fixture supplies a virtual clock and a fake script runner, so scripts here are
 * lambdas looked up by their script text. Both paths mostly work on the tag "t", under which a
 * script result is remembered when no key is given.
 */
#include "data/pipeline/data_pipeline.h"
#include "data/pipeline/graphic_data.h"
#include "fake_script_runner.h"

#include "core/base/virtual_clock.h"

#include <gtest/gtest.h>

#include <QJsonArray>

using namespace velmora;
using namespace velmora::data;
using velmora::testing::FakeScriptRunner;

namespace {

// Builds a definition with an empty id, because the pipeline hands out the id when the filter is
// registered. The type goes into the settings as well as into its own field, and it replaces a
// "type" entry the caller may have put there.
FilterDefinition filter(const QString &type, QJsonObject settings, double order = 0)
{
    settings.insert(QStringLiteral("type"), type);
    return FilterDefinition{{}, type, true, order, settings};
}

// With the default empty key the result is remembered under the tag "t"; a key given here takes
// the place of the tag for that memory.
FilterInput input(const QJsonValue &value, const QString &key = {})
{
    return FilterInput{value, QStringLiteral("t"), quality::GOOD, nullptr, key};
}

class PipelineTest : public ::testing::Test
{
protected:
    VirtualClock clock;
    FakeScriptRunner scripts;
    // Built from the clock and the address of the runner, so it has to stay declared after both.
    // Members are destroyed in reverse order, which means the pipeline goes first.
    DataPipeline pipeline{clock, &scripts};
};

// A table of chains: the inputs of a case are fed in one after another and the output for the last
// one is compared.
TEST_F(PipelineTest, ChainStepsRunInOrderOnThePreviousOutput)
{
    struct Case
    {
        const char *name;
        QList<FilterDefinition> filters;
        QList<QJsonValue> inputs;
        QJsonValue expected;
    };
    // The first case registers its steps in reverse: format has order 1 and scaleTransform order
    // 0, so 3 becomes 3 * 2 + 1 = 7 and then "7.0". Run in order of registration, the chain would
    // not end in that text. The deadband cases need two inputs: with a threshold of 1, 10.5 is
    // only 0.5 from the last output and 10 is kept, while 11.5 is 1.5 away and passes.
    const QList<Case> cases{
        {"scale then format",
         {filter(QStringLiteral("format"), {{QStringLiteral("precision"), 1}}, 1),
          filter(QStringLiteral("scaleTransform"), {{QStringLiteral("scale"), 2}, {QStringLiteral("offset"), 1}}, 0)},
         {3},
         QStringLiteral("7.0")},
        {"extract then convert",
         {filter(QStringLiteral("fieldExtract"), {{QStringLiteral("jsonPath"), QStringLiteral("a.b")}}),
          filter(QStringLiteral("typeConvert"), {{QStringLiteral("targetType"), QStringLiteral("number")}}, 1)},
         {QJsonObject{{QStringLiteral("a"), QJsonObject{{QStringLiteral("b"), QStringLiteral("4.5")}}}}},
         4.5},
        {"missing field is null",
         {filter(QStringLiteral("fieldExtract"), {{QStringLiteral("jsonPath"), QStringLiteral("x")}})},
         {QJsonObject{}},
         QJsonValue::Null},
        {"deadband keeps the last output inside the band",
         {filter(QStringLiteral("deadband"), {{QStringLiteral("threshold"), 1}})},
         {10, 10.5},
         10},
        {"deadband passes a step past the band",
         {filter(QStringLiteral("deadband"), {{QStringLiteral("threshold"), 1}})},
         {10, 11.5},
         11.5},
        {"percent",
         {filter(QStringLiteral("format"), {{QStringLiteral("formatType"), QStringLiteral("percent")}})},
         {0.256},
         QStringLiteral("25.60%")},
        {"currency",
         {filter(QStringLiteral("format"), {{QStringLiteral("formatType"), QStringLiteral("currency")}})},
         {3},
         QStringLiteral("¥3.00")},
        {"unknown type passes", {filter(QStringLiteral("mystery"), {})}, {QStringLiteral("x")}, QStringLiteral("x")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the steps of the previous case; they would otherwise join this chain and break
        // the check on the number of step results.
        pipeline.clear();
        for (const FilterDefinition &definition : c.filters)
            pipeline.registerFilter(definition);
        ChainResult result;
        // The loop variable hides the helper input() inside this loop. Each round overwrites the
        // result, so the checks below see the last input's run.
        for (const QJsonValue &input : c.inputs)
            result = pipeline.executeChain(input, QStringLiteral("t"));
        EXPECT_TRUE(result.success);
        EXPECT_EQ(result.output, c.expected);
        // One result per registered step is expected, including the step of unknown type that
        // hands its value on unchanged.
        EXPECT_EQ(result.filters.size(), std::size_t(c.filters.size()));
    }
}

// Runs the same failing chain under two error strategies: first the one in force without
// configuration, then a default value.
TEST_F(PipelineTest, AFailingStepStopsOrTakesTheDefaultByStrategy)
{
    // The text "{bad" is not valid JSON, so this step fails on it in both runs. The format step
    // behind it shows whether the chain went on.
    pipeline.registerFilter(
        filter(QStringLiteral("typeConvert"), {{QStringLiteral("targetType"), QStringLiteral("json")}}));
    pipeline.registerFilter(filter(QStringLiteral("format"), {{QStringLiteral("precision"), 0}}, 1));
    ChainResult stopped = pipeline.executeChain(QStringLiteral("{bad"), QStringLiteral("t"));
    EXPECT_FALSE(stopped.success);
    EXPECT_FALSE(stopped.error.isEmpty());
    // The failed step is itself recorded and the format step has no entry, so the count is 1
    // rather than 0 or 2.
    EXPECT_EQ(stopped.filters.size(), 1u);

    pipeline.configureError(QStringLiteral("defaultValue"), QJsonValue(5));
    ChainResult defaulted = pipeline.executeChain(QStringLiteral("{bad"), QStringLiteral("t"));
    EXPECT_TRUE(defaulted.success);
    // QJsonValue::toString gives an empty string for a number, so getting "5" shows that the
    // default 5 was passed on to the format step and came out as text.
    EXPECT_EQ(defaulted.output.toString(), QLatin1String("5"));
}

// Starting from a, b, c with orders 0, 5 and 9, moving c to 0 gives c, a, b, and moving a to 99
// gives c, b, a. A target past the end means the last place.
TEST_F(PipelineTest, MoveFilterReordersAndRenumbers)
{
    const QString a = pipeline.registerFilter(filter(QStringLiteral("scaleTransform"), {}, 0));
    const QString b = pipeline.registerFilter(filter(QStringLiteral("format"), {}, 5));
    const QString c = pipeline.registerFilter(filter(QStringLiteral("deadband"), {}, 9));
    pipeline.moveFilter(c, 0);
    pipeline.moveFilter(a, 99);
    const QList<FilterDefinition> filters = pipeline.getFilters();
    ASSERT_EQ(filters.size(), 3);
    EXPECT_EQ((QStringList{filters[0].id, filters[1].id, filters[2].id}), (QStringList{c, b, a}));
    // After a move the orders are consecutive from 0, so the last of three filters has 2; the gaps
    // of the original 0, 5, 9 are gone.
    EXPECT_EQ(filters[2].order, 2);
}

// The script answers with the bare number 99, which is not a record. That answer is dropped and a
// data point is built from the input, so both value and raw are 21.
TEST_F(PipelineTest, FilterResultsThatAreNotRecordsBecomeTheDefaultPoint)
{
    scripts.filters[QStringLiteral("number")] = [](const QJsonValue &, const QJsonObject &) {
        return Result<QJsonValue>(QJsonValue(99));
    };
    pipeline.registerFilterScript(QStringLiteral("t"), QStringLiteral("number"));
    const QJsonValue result = pipeline.executeFilter(input(21));
    ASSERT_TRUE(graphic_data::isDataPoint(result));
    EXPECT_EQ(result.toObject().value(QLatin1String("value")).toInt(), 21);
    EXPECT_EQ(result.toObject().value(QLatin1String("raw")).toInt(), 21);
}

TEST_F(PipelineTest, AThrowingFilterKeepsTheLastGoodOutput)
{
    // Captured by reference below, so the test can switch the script between failing and working
    // without registering it again.
    bool fail = true;
    // The return type has to be spelled out: one branch returns a Result and the other a
    // QJsonValue, and a lambda cannot deduce a common type from them.
    scripts.filters[QStringLiteral("flaky")] = [&fail](const QJsonValue &data,
                                                       const QJsonObject &) -> Result<QJsonValue> {
        if (fail)
            return Result<QJsonValue>::failure(QStringLiteral("boom"));
        return QJsonValue(QJsonObject{{QStringLiteral("text"), data.toString()}});
    };
    pipeline.registerFilterScript(QStringLiteral("t"), QStringLiteral("flaky"));
    // The script fails before any good output exists, so the caller gets a data point made from
    // the input. It is not remembered; otherwise a later failure would bring back this substitute
    // as if the script had produced it.
    const QJsonValue first = pipeline.executeFilter(input(QStringLiteral("a")));
    EXPECT_TRUE(graphic_data::isDataPoint(first));
    EXPECT_TRUE(pipeline.getLastGraphicData(QStringLiteral("t")).isUndefined()) << "a fallback point is not stored";
    fail = false;
    pipeline.executeFilter(input(QStringLiteral("b")));
    fail = true;
    const QJsonValue kept = pipeline.executeFilter(input(QStringLiteral("c")));
    // The input was "c" but the script failed, so the record remembered from the successful run on
    // "b" is returned.
    EXPECT_EQ(kept.toObject().value(QLatin1String("text")).toString(), QLatin1String("b"));
}

TEST_F(PipelineTest, ChangeDetectionComparesPointsAndListsByContent)
{
    // Builds a new list object on every run, so the second call can count as unchanged only if the
    // contents are compared.
    scripts.filters[QStringLiteral("list")] = [](const QJsonValue &data, const QJsonObject &) {
        return Result<QJsonValue>(QJsonObject{{QStringLiteral("columns"), QJsonArray{QStringLiteral("v")}},
                                              {QStringLiteral("rows"), QJsonArray{data}}});
    };
    pipeline.registerFilterScript(QStringLiteral("k"), QStringLiteral("list"));
    // Nothing is remembered for "k" yet, so the first result counts as a change. The same value 1
    // then gives an equal list, and 2 gives a different row.
    EXPECT_TRUE(pipeline.executeFilterWithChangeDetection(input(1, QStringLiteral("k"))).changed);
    EXPECT_FALSE(pipeline.executeFilterWithChangeDetection(input(1, QStringLiteral("k"))).changed);
    EXPECT_TRUE(pipeline.executeFilterWithChangeDetection(input(2, QStringLiteral("k"))).changed);
    EXPECT_TRUE(pipeline.getLastGraphicData(QStringLiteral("t")).isUndefined()) << "memory is per key, not per tag";
}

} // namespace
