/*
 * Runs BindingEngine against real graphics kept in a hash that the engine reads through its lookup
 * callback. A test attaches a target whose customProps hold a list of bindings, changes the source
 * graphic, and then emits GRAPHIC_UPDATED with the source's id, which is what makes the engine
 * look at the source again. Results are read back as effective values, as onDataChanged
 * notifications and as ids passed to the changed callback, while toJSON() shows that the stored
 * graphic stays as it was. The last test calls the static transform and condition helpers
 * directly, without an engine.
 */
#include "data/binding/binding_engine.h"

#include "core/graphics/editor_events.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace velmora::data {
namespace {

// A graphic that remembers its data-changed notifications.
class Recording : public BaseGraphic
{
public:
    // The id is set here so that a binding can name the graphic in sourceId or targetId.
    explicit Recording(const QString &id) : BaseGraphic(QStringLiteral("rect"), 0, 0, 10, 10) { setId(id); }
    void onDataChanged(const QJsonObject &data) override { notified.push_back(data); }
    std::vector<QJsonObject> notified;
};

// The engine is declared last because it is built from bus and its callbacks reach into graphics
// and changed. Members are destroyed in reverse order, so the engine goes away before the things
// it uses.
struct EngineFixture
{
    EventBus bus;
    QHash<QString, std::shared_ptr<Recording>> graphics;
    QStringList changed;
    // QHash::value() gives a null pointer for an unknown id, which is how a binding to "ghost"
    // meets a missing graphic.
    BindingEngine engine{bus, [this](const QString &id) -> GraphicPtr { return graphics.value(id); },
                         [this](const QString &id) { changed << id; }};

    // Parses the text as the graphic's customProps and registers the graphic under its id. Text
    // that is not a JSON object gives empty customProps instead of an error, so a typo shows up
    // only in later expectations.
    std::shared_ptr<Recording> add(const QString &id, const char *customProps)
    {
        auto g = std::make_shared<Recording>(id);
        g->update(
            {{QStringLiteral("config"), QJsonObject{{QStringLiteral("customProps"),
                                                     QJsonDocument::fromJson(QByteArray(customProps)).object()}}}});
        graphics.insert(id, g);
        return g;
    }
    // Only announces a change. Callers must update the graphic first, since the engine reads the
    // source's values when the event arrives.
    void updated(const QString &id)
    {
        bus.emitEvent(Events::GRAPHIC_UPDATED, QVariantMap{{QStringLiteral("graphicId"), id}});
    }
};

TEST(BindingEngine, TargetFollowsSourceAsALiveValue)
{
    EngineFixture f;
    auto source = f.add(QStringLiteral("src"), R"({"level":0.42,"mode":"auto"})");
    // With mode equal to "auto" the condition holds, so level 0.42 times 100 gives 42. The
    // targetPath "percent" ends up under customProps of dst.
    auto target = f.add(QStringLiteral("dst"), R"({"bindings":[
        {"sourceId":"src","sourcePath":"customProps.level","targetId":"dst","targetPath":"percent",
         "transform":"multiply100","condition":{"field":"mode","operator":"eq","value":"auto"}}]})");
    // Taken before attach, so a write to the stored properties by the run at attach would show in
    // the comparison below.
    const QJsonObject stored = target->toJSON();
    f.engine.attach(target);
    EXPECT_EQ(target->effectiveValue(QStringLiteral("customProps.percent")).toDouble(), 42) << "runs once at attach";
    ASSERT_EQ(target->notified.size(), 1u);
    EXPECT_EQ(target->notified[0].value(QStringLiteral("source")).toString(), QStringLiteral("src"));

    // If the condition were skipped, level 0.5 would move percent to 50. It stays at 42 because
    // mode is now "manual".
    source->update(
        {{QStringLiteral("config"), QJsonObject{{QStringLiteral("customProps"),
                                                 QJsonObject{{QStringLiteral("level"), 0.5},
                                                             {QStringLiteral("mode"), QStringLiteral("manual")}}}}}});
    f.updated(QStringLiteral("src"));
    EXPECT_EQ(target->effectiveValue(QStringLiteral("customProps.percent")).toDouble(), 42) << "condition not met";
    f.updated(QStringLiteral("other"));
    EXPECT_EQ(target->notified.size(), 1u);
    EXPECT_EQ(target->toJSON(), stored) << "never an edit of the target";
    EXPECT_EQ(f.changed, QStringList{"dst"});

    // The next update sets mode back to "auto", so the condition would hold again and percent
    // would become 70. Only the detach explains why no second notification comes.
    f.engine.detach(QStringLiteral("dst"));
    source->update(
        {{QStringLiteral("config"), QJsonObject{{QStringLiteral("customProps"),
                                                 QJsonObject{{QStringLiteral("level"), 0.7},
                                                             {QStringLiteral("mode"), QStringLiteral("auto")}}}}}});
    f.updated(QStringLiteral("src"));
    EXPECT_EQ(target->notified.size(), 1u) << "detached";
}

TEST(BindingEngine, SelfSourcesAndTargetsAndMissingGraphics)
{
    EngineFixture f;
    // "self" stands for the graphic being attached, so the first binding turns on=true into
    // off=false. The other two each have one end that cannot be found; they must be skipped
    // without creating "never" and without stopping the first.
    auto g = f.add(QStringLiteral("g"), R"({"on":true,"bindings":[
        {"sourceId":"self","sourcePath":"customProps.on","targetId":"self","targetPath":"off","transform":"negate"},
        {"sourceId":"ghost","sourcePath":"customProps.on","targetId":"self","targetPath":"never"},
        {"sourceId":"self","sourcePath":"customProps.on","targetId":"ghost","targetPath":"never"}]})");
    f.engine.attach(g);
    EXPECT_EQ(g->effectiveValue(QStringLiteral("customProps.off")), QJsonValue(false));
    EXPECT_TRUE(g->effectiveValue(QStringLiteral("customProps.never")).isUndefined());
    f.engine.detachAll();
}

TEST(BindingEngine, TransformsAndConditions)
{
    // Numeric text counts as a number, so "0.5" becomes 50, and toNumber ignores surrounding
    // blanks. Text that is no number comes back unchanged, not as 0, and an unknown transform
    // passes its input through. The empty string is falsy, so negate gives true.
    const struct
    {
        const char *name;
        QJsonValue in;
        QJsonValue out;
    } transforms[] = {{"multiply100", QStringLiteral("0.5"), 50},
                      {"divide100", 250, 2.5},
                      {"negate", true, false},
                      {"negate", QStringLiteral(""), true},
                      {"toString", 3, QStringLiteral("3")},
                      {"toNumber", QStringLiteral(" 12 "), 12},
                      {"toNumber", QStringLiteral("abc"), QStringLiteral("abc")},
                      {"uppercase", QStringLiteral("ab"), QStringLiteral("AB")},
                      {"lowercase", QStringLiteral("AB"), QStringLiteral("ab")},
                      {"unknown", 7, 7}};
    for (const auto &t : transforms) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(BindingEngine::transform(QLatin1String(t.name), t.in), t.out);
    }
    const QJsonObject props{{QStringLiteral("v"), 5}, {QStringLiteral("s"), QStringLiteral("5")}};
    // Equality compares types too: the text "5" is not equal to the number 5. Ordering converts
    // first, so "5" is less than 6. An unknown operator counts as met, so it does not block its
    // binding.
    const struct
    {
        const char *field;
        const char *op;
        QJsonValue value;
        bool met;
    } conditions[] = {{"v", "eq", 5, true}, {"s", "eq", 5, false}, {"s", "neq", 5, true},  {"v", "gt", 4, true},
                      {"s", "lt", 6, true}, {"v", "gte", 5, true}, {"v", "lte", 4, false}, {"v", "odd", 0, true}};
    for (const auto &c : conditions) {
        SCOPED_TRACE(c.op);
        EXPECT_EQ(BindingEngine::conditionMet({{QStringLiteral("field"), QLatin1String(c.field)},
                                               {QStringLiteral("operator"), QLatin1String(c.op)},
                                               {QStringLiteral("value"), c.value}},
                                              props),
                  c.met);
    }
}

} // namespace
} // namespace velmora::data
