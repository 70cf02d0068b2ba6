/*
 * Tests the layer between live tag values and the parts that show or bind them: watchers, the
 * binding editor, the device tag list, the variable selector and the choice of project id. The
 * fixture runs a real store over a fake channel, a virtual clock and hand-driven frames, so a
 * value travels from server event to frame tick to listener within one thread of control. Device
 * reads go through a fake source that keeps the callbacks, and the test decides when each answer
 * arrives.
 */
#include "core/base/virtual_clock.h"
#include "data/realtime/tag_binding_editor.h"
#include "data/realtime/tag_binding_runtime.h"
#include "data/realtime/tag_value_watcher.h"
#include "data/realtime/variable_selector_model.h"
#include "data/realtime/ws_store.h"
#include "fake_channel.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::realtime;
using namespace velmora::realtime::testing;

namespace {

// Device reads answered when the test says so, in any order.
class FakeDeviceSource final : public DeviceTagSource
{
public:
    void listDevices(const QString &, int page, int pageSize, ListCallback callback) override
    {
        requestedPage = {page, pageSize};
        listCallback = std::move(callback);
    }
    void getDevice(const QString &, const QString &deviceId, DeviceCallback callback) override
    {
        // Kept under the device id so that answers can be given in any order. A second request for
        // the same device replaces the first callback.
        deviceCallbacks[deviceId] = std::move(callback);
    }
    std::pair<int, int> requestedPage;
    ListCallback listCallback;
    std::map<QString, DeviceCallback> deviceCallbacks;
};

// An empty code or name leaves the member out altogether, so the fallbacks are tested against
// missing fields and not against empty text.
QJsonObject device(const char *id, const char *code, const char *name)
{
    QJsonObject o{{QStringLiteral("id"), QLatin1String(id)}};
    if (*code)
        o.insert(QStringLiteral("deviceCode"), QLatin1String(code));
    if (*name)
        o.insert(QStringLiteral("deviceName"), QLatin1String(name));
    return o;
}

QJsonObject withTags(QJsonArray tags)
{
    return QJsonObject{{QStringLiteral("tags"), tags}};
}

class BindingTest : public ::testing::Test
{
protected:
    BindingTest()
    {
        WsStore::Dependencies deps;
        deps.clock = &clock;
        deps.frames = &frames;
        deps.serverUrl = [] { return QStringLiteral("http://127.0.0.1:4000"); };
        // The store owns the channel it gets; the raw pointer kept here is for playing the server,
        // and back() is the newest connection.
        deps.channelFactory = [this](const QUrl &) {
            auto channel = std::make_unique<FakeChannel>();
            channels.push_back(channel.get());
            return channel;
        };
        store = std::make_unique<WsStore>(std::move(deps));
    }
    // Brings the store to the connected state for project p1. Whatever was sent while connecting
    // is cleared, so tests that read sent see just what happened afterwards.
    void connectStore()
    {
        store->connect(QStringLiteral("p1"));
        channels.back()->serverConnect();
        channels.back()->sent.clear();
    }
    // The event alone only queues the value; the frame tick makes the store publish it, so
    // listeners have run when this returns.
    void push(const QString &tagId, const QJsonValue &value)
    {
        channels.back()->serverEvent(QStringLiteral("data:update"),
                                     QJsonObject{{QStringLiteral("tagId"), tagId}, {QStringLiteral("value"), value}});
        frames.tick();
    }

    VirtualClock clock;
    ManualFrames frames;
    std::vector<FakeChannel *> channels;
    // Declared last and so destroyed first: the store holds pointers to the clock and the frames,
    // and its factory writes to channels.
    std::unique_ptr<WsStore> store;
};

TEST_F(BindingTest, WatcherHoldsOneReferenceAcrossItsLife)
{
    TagValueWatcher::Props props{QStringLiteral("A"), {}, {}, {}, 2};
    auto first = std::make_unique<TagValueWatcher>(*store, props);
    EXPECT_FALSE(first->holdsReference()); // not connected yet
    connectStore();
    EXPECT_TRUE(first->holdsReference());
    TagValueWatcher second(*store, props);
    // The watcher made while offline took its reference on connecting, and the one made online
    // took its own at once.
    EXPECT_EQ(store->tagReferenceCount(QStringLiteral("A")), 2);

    props.tagId = QStringLiteral("B");
    second.setProps(props);
    EXPECT_EQ(store->tagReferenceCount(QStringLiteral("A")), 1);
    EXPECT_EQ(store->tagReferenceCount(QStringLiteral("B")), 1);
    first.reset();
    // A was subscribed during connectStore, which then cleared the list. The second watcher raised
    // A from one to two without a message. Moving it to B sent the subscribe, and A was given up
    // when the first watcher died and its count reached zero.
    EXPECT_EQ(channels.back()->sentEvents(), (QStringList{
                                                 QStringLiteral("subscribe:tag {\"tagIds\":[\"B\"]}"),
                                                 QStringLiteral("unsubscribe:tag {\"tagIds\":[\"A\"]}"),
                                             }));
}

TEST_F(BindingTest, WatcherValueFallbackAndTexts)
{
    connectStore();
    QHash<QString, QJsonValue> cache{{QStringLiteral("A"), 1.5}};
    TagValueWatcher watcher(*store, {QStringLiteral("A"), QStringLiteral("Level"), QStringLiteral("T1"), {}, 1},
                            [&](const QString &id) { return cache.value(id, QJsonValue(QJsonValue::Null)); });
    // The store has no value for A yet, so the text comes from the fallback function.
    EXPECT_EQ(watcher.displayValue(), QStringLiteral("1.5"));
    int changes = 0;
    QObject::connect(&watcher, &TagValueWatcher::changed, &watcher, [&] { ++changes; });
    push(QStringLiteral("A"), 3.14159);
    EXPECT_EQ(watcher.displayValue(), QStringLiteral("3.1"));
    // The watcher shows A, so a value for B must not raise its signal.
    push(QStringLiteral("B"), 1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(watcher.bindTitle(), QStringLiteral("T1 \u00b7 Level"));

    struct Case
    {
        TagValueWatcher::Props props;
        const char *title;
    };
    // The device name wins over the device code, and a missing tag name is replaced by the tag id.
    // With no device at all the separator stays, giving a leading space. Without a tag id the
    // title is empty, even though a name is set.
    const std::vector<Case> titles{
        {{QStringLiteral("t"), {}, {}, {}, 2}, " \u00b7 t"},
        {{QStringLiteral("t"), QStringLiteral("N"), QStringLiteral("C"), QStringLiteral("Dev"), 2}, "Dev \u00b7 N"},
        {{QString(), QStringLiteral("N"), {}, {}, 2}, ""},
    };
    for (const Case &c : titles) {
        watcher.setProps(c.props);
        EXPECT_EQ(watcher.bindTitle(), QString::fromUtf8(c.title));
    }
}

TEST(TagBindingEditor, ModesWriteTheBindingRecord)
{
    const DeviceTagRef level{QStringLiteral("d1"),    QStringLiteral("T1"),
                             QStringLiteral("Tank"),  QStringLiteral("lv"),
                             QStringLiteral("Level"), QStringLiteral("float"),
                             QStringLiteral("%"),     1};
    const DeviceTagRef temp{QStringLiteral("d1"),
                            QStringLiteral("T1"),
                            QStringLiteral("Tank"),
                            QStringLiteral("tp"),
                            QString(),
                            QString(),
                            QString(),
                            QJsonValue()};
    // All three editors report into this one list, so emitted.back() is the latest report from
    // whichever editor was used last. The editors must call back before the method returns.
    std::vector<QJsonObject> emitted;
    auto record = [&](const QJsonObject &props) { emitted.push_back(props); };

    TagBindingEditor::Options flatOptions;
    flatOptions.extraFields = [](const DeviceTagRef &v) { return QJsonObject{{QStringLiteral("unit"), v.unit}}; };
    TagBindingEditor flat(QStringLiteral("p1"), QJsonObject{{QStringLiteral("fontSize"), 14}}, flatOptions, record);
    flat.addVariable(level);
    EXPECT_EQ(emitted.back().value(QLatin1String("tagId")).toString(), QStringLiteral("lv"));
    EXPECT_EQ(emitted.back().value(QLatin1String("unit")).toString(), QStringLiteral("%"));
    EXPECT_EQ(emitted.back().value(QLatin1String("projectId")).toString(), QStringLiteral("p1"));
    // Members that were in the props before binding have to survive, because the editor hands back
    // the whole record.
    EXPECT_EQ(emitted.back().value(QLatin1String("fontSize")).toInt(), 14);
    flat.clearBind();
    EXPECT_EQ(emitted.back().value(QLatin1String("tagId")).toString(), QString());
    EXPECT_EQ(emitted.back().value(QLatin1String("dataType")).toString(), QStringLiteral("float"));

    TagBindingEditor single(QStringLiteral("p1"), {}, {TagBindingEditor::Mode::ArraySingle, false, {}}, record);
    single.addVariable(level);
    single.addVariable(temp);
    // In this mode a second variable replaces the first instead of joining it.
    EXPECT_EQ(single.tags().size(), 1);
    EXPECT_EQ(single.current().value(QLatin1String("tagId")).toString(), QStringLiteral("tp"));
    // The second variable has an empty data type, and the binding is written with float in its
    // place.
    EXPECT_EQ(single.current().value(QLatin1String("dataType")).toString(), QStringLiteral("float"));

    TagBindingEditor list(QStringLiteral("p1"), {}, {TagBindingEditor::Mode::List, true, {}}, record);
    list.addVariable(level);
    list.addVariable(temp);
    const auto countBefore = emitted.size();
    list.addVariable(level); // already there: nothing changes, nothing reported
    EXPECT_EQ(emitted.size(), countBefore);
    ASSERT_EQ(list.tags().size(), 2);
    const QJsonObject style = list.tags().at(1).toObject().value(QLatin1String("style")).toObject();
    EXPECT_EQ(style.value(QLatin1String("color")).toString(), QStringLiteral("#51cf66"));
    EXPECT_EQ(style.value(QLatin1String("areaStyle")).toObject().value(QLatin1String("opacity")).toDouble(), 0.3);
    // Index 0 removes the first variable and moves the second one up. Index 5 is then out of range
    // and is ignored, so tp is still there.
    list.removeTag(0);
    list.removeTag(5);
    EXPECT_EQ(list.tags().at(0).toObject().value(QLatin1String("tagId")).toString(), QStringLiteral("tp"));
    list.clearTag();
    EXPECT_TRUE(list.tags().isEmpty());
}

TEST(TagBindingEditor, BindLabels)
{
    struct Case
    {
        QJsonObject binding;
        const char *label;
    };
    // The device part prefers the name to the code, the tag part prefers the name to the id, and
    // the dot disappears when no device is known.
    const std::vector<Case> cases{
        {{{QStringLiteral("deviceName"), QStringLiteral("Tank")}, {QStringLiteral("tagName"), QStringLiteral("Level")}},
         "Tank.Level"},
        {{{QStringLiteral("deviceCode"), QStringLiteral("T1")}, {QStringLiteral("tagId"), QStringLiteral("lv")}},
         "T1.lv"},
        {{{QStringLiteral("tagId"), QStringLiteral("lv")}}, "lv"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(TagBindingEditor::bindLabel(c.binding), QLatin1String(c.label));
    }
}

TEST(ListDeviceTags, GroupsKeepTheListOrderWhateverTheAnswerOrder)
{
    FakeDeviceSource source;
    std::optional<Result<QList<DeviceTagGroup>>> result;
    listDeviceTags(source, QStringLiteral("p1"), [&](const Result<QList<DeviceTagGroup>> &r) { result = r; });
    EXPECT_EQ(source.requestedPage, (std::pair<int, int>{1, 100}));
    source.listCallback(QJsonArray{device("d1", "C1", "Pump"), device("d2", "C2", ""), device("d3", "", "")});
    ASSERT_EQ(source.deviceCallbacks.size(), 3u);
    // A device that fails does not fail the listing: its group stays in place and carries the
    // error text.
    source.deviceCallbacks.at(QStringLiteral("d3"))(Result<QJsonObject>::failure(QStringLiteral("timeout")));
    source.deviceCallbacks.at(QStringLiteral("d2"))(
        withTags({QJsonObject{{QStringLiteral("id"), 7}, {QStringLiteral("name"), QStringLiteral("Flow")}}}));
    // Two of three devices have answered, so the result is still held back; it is delivered once,
    // complete, after the last answer.
    EXPECT_FALSE(result.has_value());
    source.deviceCallbacks.at(QStringLiteral("d1"))(
        withTags({QJsonObject{{QStringLiteral("id"), QStringLiteral("p")},
                              {QStringLiteral("dataType"), QStringLiteral("bool")},
                              {QStringLiteral("unit"), QStringLiteral("bar")}}}));
    ASSERT_TRUE(result.has_value() && result->ok());
    const auto &groups = result->value();
    ASSERT_EQ(groups.size(), 3);
    // Groups follow the device list d1, d2, d3 although the answers came as d3, d2, d1. The name
    // falls back from device name to code to id.
    EXPECT_EQ(groups[0].deviceName, QStringLiteral("Pump"));
    EXPECT_EQ(groups[1].deviceName, QStringLiteral("C2"));
    EXPECT_EQ(groups[2].deviceName, QStringLiteral("d3"));
    EXPECT_EQ(groups[2].error, QStringLiteral("timeout"));
    EXPECT_EQ(groups[0].tags[0].dataType, QStringLiteral("bool"));
    // The server sent the number 7, and the id is turned into text so that it can serve as a tag
    // id.
    EXPECT_EQ(groups[1].tags[0].tagId, QStringLiteral("7"));
    EXPECT_EQ(groups[1].tags[0].dataType, QStringLiteral("float"));
    EXPECT_EQ(groups[1].tags[0].unit, QString());
    EXPECT_EQ(groups[1].tags[0].deviceName, QStringLiteral("C2"));
}

TEST_F(BindingTest, VariableSelectorSubscribesWhileOpen)
{
    FakeDeviceSource source;
    VariableSelectorModel selector(*store, source);
    selector.open(QStringLiteral("p1"));
    ASSERT_EQ(channels.size(), 1u); // connected the store to the project
    channels.back()->serverConnect();
    source.listCallback(QJsonArray{device("d1", "C1", "Pump")});
    source.deviceCallbacks.at(QStringLiteral("d1"))(
        withTags({QJsonObject{{QStringLiteral("id"), QStringLiteral("a")}},
                  QJsonObject{{QStringLiteral("id"), QStringLiteral("b")}}}));
    // Subscribing has to wait for the device answers, because the tag ids are not known before
    // them.
    EXPECT_EQ(store->subscribedTags(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));

    struct Case
    {
        QJsonValue value;
        const char *text;
    };
    int groupChanges = 0, valueChanges = 0;
    QObject::connect(&selector, &VariableSelectorModel::groupsChanged, [&] { ++groupChanges; });
    QObject::connect(&selector, &VariableSelectorModel::valuesChanged, [&] { ++valueChanges; });
    for (const Case &c : {Case{3.14159, "3.14"}, Case{true, "true"}, Case{QStringLiteral("run"), "run"}}) {
        push(QStringLiteral("a"), c.value);
        EXPECT_EQ(selector.liveText(QStringLiteral("a")), QLatin1String(c.text));
    }
    // A list built from the groups (the data tab's variables) must survive the values streaming in.
    EXPECT_EQ(groupChanges, 0);
    // One signal for each of the three frames that brought a value for a listed tag.
    EXPECT_EQ(valueChanges, 3);
    // A tag that is subscribed but has not received a value shows a dash.
    EXPECT_EQ(selector.liveText(QStringLiteral("b")), QStringLiteral("\u2014"));

    selector.close();
    EXPECT_TRUE(store->subscribedTags().isEmpty());

    // An answer arriving after the selector closed is ignored.
    selector.open(QStringLiteral("p1"));
    // Copied so that the pending answer can still be delivered after close(), as a slow server
    // would do.
    auto late = source.listCallback;
    selector.close();
    late(QJsonArray{device("d1", "C1", "Pump")});
    EXPECT_TRUE(selector.groups().isEmpty());
}

TEST(ResolveProjectId, FirstKnownSourceWins)
{
    struct Case
    {
        const char *current, *param, *query, *path, *expected;
    };
    // Each row takes away the strongest source left, in the order current, parameter, query, path.
    // The path counts only in the /editor/ form: "/editor/p4/pages?x=1" gives p4 without the rest
    // of the path or its query, while "/preview" gives an empty id.
    const std::vector<Case> cases{
        {"p1", "p2", "p3", "/editor/p4", "p1"}, {"", "p2", "p3", "/editor/p4", "p2"},
        {"", "", "p3", "/editor/p4", "p3"},     {"", "", "", "/editor/p4/pages?x=1", "p4"},
        {"", "", "", "/preview", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "current '" << c.current << "', param '" << c.param << "', query '"
                                          << c.query << "', path " << c.path);
        EXPECT_EQ(resolveProjectId(QLatin1String(c.current), QLatin1String(c.param), QLatin1String(c.query),
                                   QLatin1String(c.path)),
                  QLatin1String(c.expected));
    }
}

} // namespace
