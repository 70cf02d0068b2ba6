/*
 * Covers the store that holds a page's data sources, variables and graphic bindings, its one-shot
 * fetch of a source's data, and the short summary made from tag snapshots. HTTP and time are both
 * faked: a request with an automatic reply is answered within the call, and one without a reply
 * ends when the clock reaches its timeout. A failed fetch still calls back with a result that
 * carries the error, and the store keeps the latest result and error for later reading.
 */
#include "data/manager/page_data_source_store.h"
#include "data/manager/source_summary.h"

#include "../sources/fake_http_client.h"
#include "core/base/virtual_clock.h"

#include <gtest/gtest.h>

#include <QJsonArray>

using namespace velmora;
using namespace velmora::data;
using velmora::testing::FakeHttpClient;

namespace {

class PageDataSourceStoreTest : public ::testing::Test
{
protected:
    // The group has to be in place before a test adds sources to it.
    PageDataSourceStoreTest() { store.initGroup(QStringLiteral("page-1")); }

    // Only for fetches that finish within the call. The callback writes to a local variable by
    // reference, so an answer that came after the return would write to a variable that is gone.
    QJsonObject fetch(const QString &id)
    {
        QJsonObject result;
        store.fetchDataSourceData(id, [&result](const QJsonObject &r) { result = r; });
        return result;
    }
    // The timeout of 1000 is the step by which the failure test advances the clock; change both
    // together.
    static QJsonObject api(const QString &id)
    {
        return {{QStringLiteral("id"), id},
                {QStringLiteral("name"), QStringLiteral("Plant API")},
                {QStringLiteral("type"), QStringLiteral("api")},
                {QStringLiteral("url"), QStringLiteral("http://plant/values")},
                {QStringLiteral("timeout"), 1000}};
    }
    // Keeps the order of the items, and gives an empty list if the result has none.
    static QStringList tagIds(const QJsonObject &result)
    {
        QStringList ids;
        for (const QJsonValue &item : result.value(QLatin1String("items")).toArray())
            ids.append(item.toObject().value(QLatin1String("tagId")).toString());
        return ids;
    }

    VirtualClock clock;
    FakeHttpClient http;
    PageDataSourceStore store{{clock, &http, nullptr, nullptr}};
};

TEST_F(PageDataSourceStoreTest, VariablesComeFromTheSourcesOnceAndRemovingASourceTakesItsBindings)
{
    // Two tag ids but only one name: names are matched by position, so "t1" becomes "Level" and
    // "t2" has none of its own.
    store.addDataSource(
        {{QStringLiteral("id"), QStringLiteral("s1")},
         {QStringLiteral("type"), QStringLiteral("tag")},
         {QStringLiteral("properties"),
          QJsonObject{{QStringLiteral("tagIds"), QJsonArray{QStringLiteral("t1"), QStringLiteral("t2")}},
                      {QStringLiteral("tagNames"), QJsonArray{QStringLiteral("Level")}}}}});
    store.addDataSource(
        {{QStringLiteral("id"), QStringLiteral("s2")},
         {QStringLiteral("type"), QStringLiteral("api")},
         {QStringLiteral("properties"),
          QJsonObject{{QStringLiteral("fieldMappings"),
                       QJsonArray{QJsonObject{{QStringLiteral("tagId"), QStringLiteral("t2")}},
                                  QJsonObject{{QStringLiteral("tagId"), QStringLiteral("flow")},
                                              {QStringLiteral("dataType"), QStringLiteral("int")}}}}}}});
    // Called twice to show that a repeated sync adds no variable a second time.
    store.syncVariablesFromSources();
    store.syncVariablesFromSources();
    const QList<VariableRecord> variables = store.variables();
    // The three are "t1" and "t2" from "s1", then "flow" from "s2". The mapping of "t2" in "s2" is
    // ignored because the tag is already taken.
    ASSERT_EQ(variables.size(), 3) << "t2 is taken once, by the first source";
    EXPECT_EQ(variables[0].name(), QLatin1String("Level"));
    EXPECT_EQ(variables[1].dataSourceId, QLatin1String("s1"));
    EXPECT_EQ(variables[2].dataType, QLatin1String("int"));

    store.bindGraphicToVariable(QStringLiteral("g1"), QStringLiteral("Gauge"), QStringLiteral("gauge"),
                                QStringLiteral("t1"));
    store.bindGraphicToVariable(QStringLiteral("g2"), QStringLiteral("Text"), QStringLiteral("text"),
                                QStringLiteral("flow"));
    // "g2" already has a binding to "flow". Binding it to a whole source replaces that, and the
    // source's id is then stored in the field for the tag id.
    store.bindGraphicToDataSource(QStringLiteral("g2"), QStringLiteral("Text"), QStringLiteral("text"),
                                  QStringLiteral("s2"));
    EXPECT_EQ(store.graphicBindings().size(), 2) << "a graphic's binding is updated in place";
    EXPECT_EQ(store.getBindingByGraphicId(QStringLiteral("g2"))->tagId, QLatin1String("s2"));
    // Removing a source also takes its variables and the bindings to their tags. "g2" hangs on
    // "s2" and stays bound, so only "g1" is reported as unbound below.
    store.removeDataSource(QStringLiteral("s1"));
    EXPECT_FALSE(store.getDataSourceById(QStringLiteral("s1")));
    EXPECT_FALSE(store.getVariableByTagId(QStringLiteral("t1")));
    EXPECT_FALSE(store.getBindingByGraphicId(QStringLiteral("g1")));
    EXPECT_EQ(store.getUnboundGraphics({QStringLiteral("g1"), QStringLiteral("g2")}),
              QStringList{QStringLiteral("g1")});
}

TEST_F(PageDataSourceStoreTest, StoredGroupsHoldNoDatabasePassword)
{
    store.addDataSource({{QStringLiteral("id"), QStringLiteral("db")},
                         {QStringLiteral("type"), QStringLiteral("sql")},
                         {QStringLiteral("properties"),
                          QJsonObject{{QStringLiteral("connectionConfig"),
                                       QJsonObject{{QStringLiteral("password"), QStringLiteral("pw")}}}}}});
    // Searches the whole serialized text for the value. The key "password" does not contain "pw",
    // so the key may remain as long as its value is gone.
    EXPECT_FALSE(QJsonDocument(*store.toJSON()).toJson().contains("pw"));
    // The copy in memory keeps the password; it is removed only from what toJSON() returns.
    EXPECT_TRUE(store.getDataSourceById(QStringLiteral("db"))
                    ->value(QLatin1String("properties"))
                    .toObject()
                    .value(QLatin1String("connectionConfig"))
                    .toObject()
                    .contains(QLatin1String("password")))
        << "the dialog keeps it while open";
}

TEST_F(PageDataSourceStoreTest, OneShotFetchOfAnApiListShowsFiftyItems)
{
    store.addDataSource(api(QStringLiteral("a")));
    QJsonArray hundred;
    for (int i = 1; i <= 100; ++i)
        hundred.append(i);
    // Must be set before the fetch, since fetch() counts on an answer within the call.
    http.autoReply = FakeHttpClient::ok(QJsonDocument(hundred).toJson());
    const QJsonObject result = fetch(QStringLiteral("a"));
    const QStringList ids = tagIds(result);
    // A list of 100 is cut to its first 50 entries. Ids count positions from zero, so the fiftieth
    // entry is "api_item_49".
    ASSERT_EQ(ids.size(), 50);
    EXPECT_EQ(ids.first(), QLatin1String("api_item_0"));
    EXPECT_EQ(ids.last(), QLatin1String("api_item_49"));
    EXPECT_EQ(result.value(QLatin1String("sourceName")).toString(), QLatin1String("Plant API"));
    EXPECT_EQ(store.currentFetchResult(), result);
    EXPECT_FALSE(store.fetchLoading());
}

TEST_F(PageDataSourceStoreTest, FetchFailuresAreCarriedInTheResult)
{
    store.addDataSource(api(QStringLiteral("a")));
    QJsonObject disabled = api(QStringLiteral("off"));
    disabled.insert(QStringLiteral("enabled"), false);
    store.addDataSource(disabled);
    struct Case
    {
        const char *name;
        std::function<void()> arrange;
        QString id;
        QString errorType;
    };
    // In order: the request is refused, the reply is not valid JSON, and no reply comes at all.
    // Resetting autoReply matters in the last case, because the reply of the case before would
    // otherwise still be used.
    const QList<Case> cases{
        {"network", [this] { http.autoReply = FakeHttpClient::refused(); }, QStringLiteral("a"),
         QStringLiteral("network")},
        {"parse", [this] { http.autoReply = FakeHttpClient::ok("{oops"); }, QStringLiteral("a"),
         QStringLiteral("parse")},
        {"timeout", [this] { http.autoReply.reset(); }, QStringLiteral("a"), QStringLiteral("timeout")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // Declared here instead of using fetch(), because in the timeout case the callback runs
        // during the clock step below and the variable must still exist then.
        QJsonObject result;
        store.fetchDataSourceData(c.id, [&result](const QJsonObject &r) { result = r; });
        // Brings the unanswered request to its timeout. The first two cases already have their
        // answer by now.
        clock.advance(1000);
        EXPECT_EQ(result.value(QLatin1String("errorType")).toString(), c.errorType);
        // A failure still delivers an item, marked as bad, so a caller that only shows items has
        // something to show.
        const QJsonObject item = result.value(QLatin1String("items")).toArray().at(0).toObject();
        EXPECT_EQ(item.value(QLatin1String("quality")).toString(), QLatin1String("bad"));
        EXPECT_EQ(store.fetchError(), result.value(QLatin1String("error")).toString());
    }
    // No automatic reply is set any more, so a disabled or unknown source is evidently answered
    // without waiting for HTTP.
    EXPECT_EQ(fetch(QStringLiteral("off")).value(QLatin1String("error")).toString(), QStringLiteral("数据源已禁用"));
    const QJsonObject missing = fetch(QStringLiteral("nope"));
    EXPECT_EQ(missing.value(QLatin1String("sourceType")).toString(), QLatin1String("unknown"));
    EXPECT_EQ(missing.value(QLatin1String("error")).toString(), QLatin1String("Data source not found: nope"));
}

TEST(SourceSummaryTest, TheFirstQualityThatIsNotGoodWinsAndLongTextsAreCut)
{
    const QJsonObject tag{{QStringLiteral("type"), QStringLiteral("tag")}};
    // The second snapshot has neither value nor quality, as for a tag that has not reported yet.
    const QList<TagSnapshot> snapshots{{QStringLiteral("a"), QStringLiteral("a"), 1, QStringLiteral("good"), 10},
                                       {QStringLiteral("b"), QStringLiteral("b"), {}, {}, 0},
                                       {QStringLiteral("c"), QStringLiteral("c"), 3, QStringLiteral("bad"), 30},
                                       {QStringLiteral("d"), QStringLiteral("d"), 4, QStringLiteral("uncertain"), 20}};
    const SourceSummary summary = summarise(tag, snapshots);
    // Passing over "good" and the empty quality, "bad" is reached before "uncertain". The time is
    // the largest of all, 30, not the 20 of the last entry.
    EXPECT_EQ(summary.quality, QStringLiteral("bad"));
    EXPECT_EQ(summary.updatedAt, 30);
    // Numbers are written with two decimals, and a missing value keeps its place as a dash.
    EXPECT_EQ(summary.lastValue, QStringLiteral("1.00, —, 3.00, 4.00"));

    const QJsonObject api{{QStringLiteral("type"), QStringLiteral("api")}, {QStringLiteral("url"), QString(50, u'x')}};
    // An API source is summed up by its address instead of its values. The 50 characters are cut
    // to 37 plus three dots, 40 in all.
    EXPECT_EQ(summarise(api, snapshots).lastValue, QString(37, u'x') + QStringLiteral("..."));
    // Without snapshots there is no text at all, even though the address is known.
    EXPECT_FALSE(summarise(api, {}).lastValue);
}

} // namespace
