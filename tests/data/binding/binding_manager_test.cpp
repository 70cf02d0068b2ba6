/*
 * Checks BindingManager with a recorder in place of the page. Bindings are counted per tag, and
 * the tag handler hears only about the first and the last binding of a tag. Values enter through
 * handleDataUpdate, handleBatchUpdate or the data bus, are converted by expression or format, and
 * leave through BindingGraphicAccess as a data input, or as a property write where that does not
 * fit. Touched graphics are gathered and repainted together at a flush, at the end of a batch or
 * on the next turn of the event loop.
 */
#include "data/binding/binding_manager.h"

#include "core/base/virtual_clock.h"
#include "data/manager/page_data_source_group.h"

#include <QCoreApplication>
#include <QSet>

#include <gtest/gtest.h>

namespace velmora::data {
namespace {

// Records what the manager writes; graphics not in `present` are not on the page.
struct RecordingAccess : BindingGraphicAccess
{
    QSet<QString> present;
    // Set to false, deliverDataInput refuses for every graphic, which sends the manager down its
    // other route of property writes and quality indicators.
    bool takesDataInput = true;
    // Refused by applyProperty even for a graphic that is present, so a test can tell a path that
    // cannot be written from a graphic that is gone.
    QSet<QString> unwritablePaths;
    // Kept in delivery order; the tests index into it.
    std::vector<std::pair<QString, DataInput>> inputs;
    QStringList properties; // "id path=value"
    QStringList indicators; // "id quality"
    // One entry per graphicsChanged call, so its size is the number of repaints asked for.
    std::vector<QStringList> repaints;

    // Returns false for both a missing graphic and a refused path, and records only writes that
    // succeed.
    bool applyProperty(const QString &id, const QString &path, const QJsonValue &value) override
    {
        if (!present.contains(id) || unwritablePaths.contains(path))
            return false;
        properties << QStringLiteral("%1 %2=%3").arg(id, path, value.toVariant().toString());
        return true;
    }
    // Unlike the other two writers, this records the call before looking at presence, so a call
    // for a missing graphic would show up in the list as well.
    bool applyQualityIndicator(const QString &id, const QString &quality) override
    {
        indicators << id + u' ' + quality;
        return present.contains(id);
    }
    // False tells the manager that the value was not taken and nothing was recorded.
    bool deliverDataInput(const QString &id, const DataInput &input) override
    {
        if (!takesDataInput || !present.contains(id))
            return false;
        inputs.emplace_back(id, input);
        return true;
    }
    void graphicsChanged(const QStringList &ids) override { repaints.push_back(ids); }
};

// access is declared before manager because the manager works through a pointer to it; in this
// order the recorder outlives the manager.
struct Fixture
{
    RecordingAccess access;
    BindingManager manager;
    QStringList subscribed;
    QStringList unsubscribed;

    Fixture()
    {
        access.present = {QStringLiteral("g1"), QStringLiteral("g2"), QStringLiteral("g3")};
        manager.setGraphicAccess(&access);
        // Only the subscribe and unsubscribe callbacks are given here. The test for reannouncing
        // installs its own handler with a third one.
        manager.setTagHandler(
            {[this](const QStringList &t) { subscribed << t; }, [this](const QStringList &t) { unsubscribed << t; }});
    }
    // Uses the tag id as the tag name too. The default path is one that turns into a data input
    // action, so a plain bind() is delivered through deliverDataInput.
    void bind(const char *graphic, const char *tag, const char *path = "config.customProps.text",
              BindingManager::Options options = {})
    {
        manager.bind(QLatin1String(graphic), QLatin1String(tag), QLatin1String(tag), {QLatin1String(path)}, options);
    }
};

TEST(BindingManager, ReferenceCountsOpenAndCloseSubscriptions)
{
    Fixture f;
    // After these four calls T is held by g1 and g2, a count of 2, and U by g2 alone. The repeated
    // g1 call replaces its binding and adds no reference, and T is subscribed once, on its first
    // binding.
    f.bind("g1", "T");
    f.bind("g1", "T"); // same tag and path: replaced in place
    f.bind("g2", "T");
    f.bind("g2", "U", "config.style.fill");
    EXPECT_EQ(f.subscribed, (QStringList{"T", "U"}));
    EXPECT_EQ(f.manager.referenceCount(QStringLiteral("T")), 2);
    EXPECT_EQ(f.manager.getGraphicBindings(QStringLiteral("g1")).size(), 1u);

    // Without a path, the graphic's bindings to the tag are removed whatever their path. The count
    // of T goes from 2 to 1, so its subscription stays open.
    f.manager.unbind(QStringLiteral("g1"), QStringLiteral("T"));
    EXPECT_FALSE(f.manager.hasBinding(QStringLiteral("g1"))) << "the graphic's last binding drops its entry";
    EXPECT_TRUE(f.unsubscribed.isEmpty()) << "g2 still follows T";
    // With a path, only that one binding goes. It was the last on T, so T is unsubscribed while g2
    // keeps U.
    f.manager.unbind(QStringLiteral("g2"), QStringLiteral("T"), QStringLiteral("config.customProps.text"));
    EXPECT_EQ(f.unsubscribed, QStringList{"T"});
    EXPECT_EQ(f.manager.getBoundTagIds(QStringLiteral("g2")), QStringList{"U"});

    // Unbinding a graphic that has no bindings must do nothing.
    f.manager.unbind(QStringLiteral("nobody"));
    f.manager.resyncTagSubscriptions();
    EXPECT_EQ(f.subscribed.last(), QStringLiteral("U"));
    // T was closed above and must not be reported again; only U is added to the list.
    f.manager.unbindAll();
    EXPECT_EQ(f.unsubscribed, (QStringList{"T", "U"}));
    EXPECT_FALSE(f.manager.hasBinding(QStringLiteral("g2")));
}

TEST(BindingManager, ResyncReannouncesWithoutSubscribingAgainWhenTheHandlerCan)
{
    Fixture f;
    QStringList reannounced;
    // With the third callback present, resync uses it in place of subscribe. A second subscribe
    // for the same binding would leave a receiver that counts references one too high, and the
    // single unsubscribe at the end would not close the tag.
    f.manager.setTagHandler({[&f](const QStringList &t) { f.subscribed << t; },
                             [&f](const QStringList &t) { f.unsubscribed << t; },
                             [&reannounced](const QStringList &t) { reannounced << t; }});
    f.bind("g1", "T");
    f.manager.resyncTagSubscriptions();
    EXPECT_EQ(f.subscribed, QStringList{"T"}) << "one reference for one binding";
    EXPECT_EQ(reannounced, QStringList{"T"});
}

TEST(BindingManager, AListOfPathsGivesOneBindingPerPath)
{
    Fixture f;
    // Each path counts as a reference, which gives 2, yet the subscription opens once. Unbinding
    // by graphic alone removes both and closes it once.
    f.manager.bind(QStringLiteral("g1"), QStringLiteral("T"), QStringLiteral("Temp"),
                   {QStringLiteral("config.customProps.text"), QStringLiteral("config.style.fill")});
    EXPECT_EQ(f.manager.getGraphicBindings(QStringLiteral("g1")).size(), 2u);
    EXPECT_EQ(f.manager.referenceCount(QStringLiteral("T")), 2);
    EXPECT_EQ(f.subscribed, QStringList{"T"});
    f.manager.unbind(QStringLiteral("g1"));
    EXPECT_EQ(f.unsubscribed, QStringList{"T"});
}

TEST(BindingManager, FormatValue)
{
    // Halves round away from zero: 2.5 gives 3, -2.5 gives -3 and 0.125 gives 0.13. The rounding
    // works on the stored double, which is why 1.005 ends as 1.00. An unknown format prints the
    // number with enough digits to read it back exactly. Values that are not numbers ignore the
    // format, and an array is joined with commas.
    const struct
    {
        QJsonValue value;
        const char *format;
        const char *text;
    } cases[] = {
        {0.256, "percent", "25.6%"},
        {3, "currency", "¥3.00"},
        {QStringLiteral("abc"), "percent", "abc"},
        {1.005, "decimal_2", "1.00"}, // the stored double is 1.00499...
        {2.5, "decimal_0", "3"},
        {-2.5, "decimal_0", "-3"},
        {0.125, "decimal_2", "0.13"},
        {1.25, "decimal_1", "1.3"},
        {7, "number", "7"},
        {0.1 + 0.2, "other", "0.30000000000000004"},
        {true, "number", "true"},
        {QJsonValue::Null, "number", "null"},
        {QJsonArray{1, 2}, "number", "1,2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        // The currency sign is not ASCII, so the expected text has to be decoded as UTF-8.
        EXPECT_EQ(BindingManager::formatValue(c.value, QLatin1String(c.format)), QString::fromUtf8(c.text));
    }
}

TEST(BindingManager, PathsBecomeDataInputActions)
{
    // What follows "config.customProps." or "config.style." becomes the target. A prefix with
    // nothing after it, or a path elsewhere, gives no action; such rows carry nullptr.
    const struct
    {
        const char *path;
        const char *type;
        const char *target;
    } cases[] = {{"config.customProps.text", "setProperty", "text"},
                 {"config.style.borderColor", "setStyle", "borderColor"},
                 {"config.customProps.", nullptr, nullptr},
                 {"visible", nullptr, nullptr},
                 {"config.position.x", nullptr, nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const DataInput input = BindingManager::dataInputPayload(QStringLiteral("T"), QLatin1String(c.path), 5,
                                                                 QStringLiteral("bad"));
        // Source and quality are filled in even when there is no action, so a graphic can still
        // learn where the value came from and how good it is.
        EXPECT_EQ(input.source, QStringLiteral("binding:T"));
        EXPECT_EQ(input.quality, QStringLiteral("bad"));
        if (!c.type) {
            EXPECT_TRUE(input.actions.empty());
            continue;
        }
        ASSERT_EQ(input.actions.size(), 1u);
        EXPECT_EQ(input.actions[0].type, QLatin1String(c.type));
        EXPECT_EQ(input.actions[0].target, QLatin1String(c.target));
        EXPECT_EQ(input.actions[0].value.toInt(), 5);
    }
}

TEST(BindingManager, AChangeVisitsOnlyItsTagAndConvertsTheValue)
{
    Fixture f;
    QStringList evaluated;
    // Notes each expression it is given, which lets the test prove that g2, bound without an
    // expression, never gets here.
    f.manager.setEvaluator([&](const QString &expression, const QJsonValue &val) {
        evaluated << expression;
        return expression == QLatin1String("val * 1.8 + 32") ? QJsonValue(val.toDouble() * 1.8 + 32) : val;
    });
    // 100 * 1.8 + 32 gives 212 for g1.
    f.bind("g1", "T", "config.customProps.text", {QStringLiteral("expression"), QStringLiteral("val * 1.8 + 32"), {}});
    // Only the format is set, so g2 receives the text "100.0" and not a number. g3 follows U and
    // must receive nothing, hence two inputs in total.
    f.bind("g2", "T", "config.customProps.text", {{}, {}, QStringLiteral("decimal_1")});
    f.bind("g3", "U");

    f.manager.handleDataUpdate(QStringLiteral("T"), 100, QStringLiteral("good"));
    ASSERT_EQ(f.access.inputs.size(), 2u);
    EXPECT_EQ(f.access.inputs[0].first, QStringLiteral("g1"));
    EXPECT_EQ(f.access.inputs[0].second.actions[0].value.toDouble(), 212);
    EXPECT_EQ(f.access.inputs[1].second.actions[0].value.toString(), QStringLiteral("100.0"));
    EXPECT_EQ(evaluated, QStringList{"val * 1.8 + 32"}) << "simple bindings never reach the evaluator";
    EXPECT_TRUE(f.access.repaints.empty()) << "repaints wait for the flush";
    f.manager.flush();
    ASSERT_EQ(f.access.repaints.size(), 1u);
    EXPECT_EQ(f.access.repaints[0], (QStringList{"g1", "g2"}));
    f.manager.flush();
    EXPECT_EQ(f.access.repaints.size(), 1u) << "nothing touched, nothing repainted";
}

TEST(BindingManager, GraphicsWithoutDataInputGetLiveValuesAndTheIndicator)
{
    Fixture f;
    f.access.takesDataInput = false;
    f.bind("g1", "T", "config.style.borderColor");
    // Both values are written, but only the bad one calls applyQualityIndicator.
    f.manager.handleDataUpdate(QStringLiteral("T"), QStringLiteral("#fff"), QStringLiteral("bad"));
    f.manager.handleDataUpdate(QStringLiteral("T"), QStringLiteral("#000"), QStringLiteral("good"));
    EXPECT_EQ(f.access.properties,
              (QStringList{"g1 config.style.borderColor=#fff", "g1 config.style.borderColor=#000"}));
    EXPECT_EQ(f.access.indicators, QStringList{"g1 bad"}) << "a good value leaves the indicator as it was";
}

TEST(BindingManager, PathsWithoutActionAreWrittenAndAnUnwritablePathIsReportedOnce)
{
    Fixture f;
    f.access.unwritablePaths = {QStringLiteral("config.text.inner")};
    // "visible" has no data input action, so it is written with applyProperty even though the
    // recorder takes data inputs.
    f.bind("g1", "T", "visible");
    f.bind("g2", "T", "config.text.inner");
    // This id is not in present, so it stands for a graphic that has left the page.
    f.bind("gone", "T");
    int warnings = 0;
    // A Qt message handler is a plain function pointer, so the lambda cannot capture. The static
    // pointer gives it access to the local counter.
    static int *counter = nullptr;
    counter = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &, const QString &message) {
            // Only the manager's own warnings count; others from Qt must not disturb the total.
            if (type == QtWarningMsg && message.contains(QLatin1String("[BindingManager]")))
                ++*counter;
        });
    for (int i = 0; i < 3; ++i)
        f.manager.handleDataUpdate(QStringLiteral("T"), false, QStringLiteral("good"));
    // Restored before the test ends, because the handler writes through a pointer to a local
    // variable.
    qInstallMessageHandler(previous);
    // Three rounds reach both g2 and the missing graphic, yet there is one warning: the refused
    // path is reported the first time only, and the missing graphic not at all.
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(f.access.properties.count(QStringLiteral("g1 visible=false")), 3);
    f.manager.flush();
    // g2 is in the list although its write was refused: it is on the page and was reached by the
    // value.
    EXPECT_EQ(f.access.repaints.back(), (QStringList{"g1", "g2"})) << "the missing graphic is dropped quietly";
}

TEST(BindingManager, BatchesRepaintOnceAndNothingHappensWithoutAccess)
{
    Fixture f;
    f.bind("g1", "T");
    f.bind("g2", "U");
    // T comes twice, so three inputs are delivered, but the batch ends in a single repaint that
    // names g1 once.
    f.manager.handleBatchUpdate({{QStringLiteral("T"), 1}, {QStringLiteral("U"), 2}, {QStringLiteral("T"), 3}});
    ASSERT_EQ(f.access.repaints.size(), 1u);
    EXPECT_EQ(f.access.repaints[0], (QStringList{"g1", "g2"}));

    // Without access an update is dropped and not kept for later, so the count stays at 3.
    f.manager.setGraphicAccess(nullptr);
    f.manager.handleDataUpdate(QStringLiteral("T"), 9, QStringLiteral("good"));
    EXPECT_EQ(f.access.inputs.size(), 3u);
}

TEST(BindingManager, FollowsTheDataBusAndFlushesOncePerTurn)
{
    Fixture f;
    VirtualClock clock;
    DataEventBus bus(clock);
    QStringList order;
    // The page's bridge listens without a priority: the manager runs first.
    bus.on(data_events::TAG_VALUE_CHANGED,
           [&](const DataEvent &) { order << QString::number(f.access.inputs.size()); });
    // The manager connects after the counting listener. That listener still sees one input at the
    // first event, so the order comes from priority and not from who connected first.
    f.manager.setEventBus(&bus);
    f.bind("g1", "T");
    // Of the five events, 1, null and 5 are applied. The undefined value and the event without a
    // tagId are ignored, which leaves three inputs.
    bus.emitTagChange({QStringLiteral("T"), 1});
    bus.emitTagChange({QStringLiteral("T"), QJsonValue::Null});
    bus.emitTagChange({QStringLiteral("T"), QJsonValue::Undefined});
    bus.emitEvent(data_events::TAG_VALUE_CHANGED, {{QStringLiteral("value"), 4}});
    // Carries no quality, and the manager then takes it as good.
    bus.emitEvent(data_events::TAG_VALUE_CHANGED,
                  {{QStringLiteral("tagId"), QStringLiteral("T")}, {QStringLiteral("value"), 5}});
    ASSERT_EQ(f.access.inputs.size(), 3u) << "an absent value or tag is ignored, null is applied";
    EXPECT_TRUE(f.access.inputs[1].second.value.isNull());
    EXPECT_EQ(f.access.inputs[2].second.quality, QStringLiteral("good"));
    EXPECT_TRUE(f.access.repaints.empty());
    // The flush is queued on the event loop, so the three updates share one repaint when it runs.
    QCoreApplication::processEvents();
    EXPECT_EQ(f.access.repaints.size(), 1u);

    // Passing null disconnects the manager. The bus is declared after the fixture and so is
    // destroyed before it; letting go here happens while the bus still exists.
    f.manager.setEventBus(nullptr);
    bus.emitTagChange({QStringLiteral("T"), 6});
    EXPECT_EQ(f.access.inputs.size(), 3u);
    EXPECT_EQ(order.first(), QStringLiteral("1"));
}

TEST(BindingManager, BindsThePagesPlainTagBindings)
{
    Fixture f;
    PageDataSourceGroup group;
    GraphicBindingRecord plain;
    plain.graphicId = QStringLiteral("g1");
    plain.tagId = QStringLiteral("T");
    // Copies the tag and changes the graphic, so the filter script is what keeps g2 out. g3 is
    // left out because its tag is empty.
    GraphicBindingRecord scripted = plain;
    scripted.graphicId = QStringLiteral("g2");
    scripted.filterScript = QStringLiteral("return value");
    GraphicBindingRecord noTag;
    noTag.graphicId = QStringLiteral("g3");
    group.graphicBindings = {plain, scripted, noTag};
    f.manager.bindPage(group);
    // plain names no property path, so it gets the default one, the text property.
    EXPECT_EQ(f.manager.boundGraphicIds(), QStringList{"g1"});
    EXPECT_EQ(f.manager.getGraphicBindings(QStringLiteral("g1"))[0].propertyPath,
              QStringLiteral("config.customProps.text"));
}

} // namespace
} // namespace velmora::data
