/*
 * These tests check how the save manager passes work to the service chosen in init(), and which
 * status and time it reports. The service is either the local one, which writes to a LocalStore in
 * a temporary directory, or a scripted one that can be told to fail. A virtual clock makes the
 * recorded times exact.
 */
#include "document/save_service_manager.h"
#include "core/base/virtual_clock.h"
#include "core/storage/local_store.h"
#include "core/storage/storage_keys.h"

#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

// A custom save service whose answers the test sets.
class ScriptedSaveService : public SaveService
{
public:
    // A failing save leaves the earlier document in place; fail has no effect on the other
    // operations.
    Status save(const QJsonObject &document) override
    {
        if (fail)
            return Status::failure(QStringLiteral("disk full"));
        stored = document;
        return {};
    }
    Result<std::optional<QJsonObject>> load() override { return stored; }
    Status remove() override
    {
        stored.reset();
        return {};
    }
    bool hasSavedData() const override { return stored.has_value(); }

    bool fail = false;
    std::optional<QJsonObject> stored;
};

class SaveServiceManagerTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    LocalStore local{dir.filePath(QStringLiteral("store.sqlite"))};
    VirtualClock clock{5000};
    // Built from the store and the clock, so it must stay below both.
    SaveServiceManager manager{local, &clock};
};

TEST_F(SaveServiceManagerTest, EveryOperationBeforeInitFailsWithTheFixedMessage)
{
    const QString expected = QStringLiteral("SaveService 未初始化，请先调用 init()");
    EXPECT_FALSE(manager.isInitialized());
    EXPECT_EQ(manager.save(QJsonObject{}).error(), expected);
    EXPECT_EQ(manager.load().error(), expected);
    EXPECT_EQ(manager.remove().error(), expected);
    EXPECT_EQ(manager.hasSavedData().error(), expected);
    // A call refused for lack of init() does not count as a failed save, so the status stays Idle.
    EXPECT_EQ(manager.getStatus(), SaveStatus::Idle);
}

TEST_F(SaveServiceManagerTest, ServerWithoutACustomServiceIsRefused)
{
    EXPECT_FALSE(manager.init({QStringLiteral("server"), nullptr}).ok());
    EXPECT_FALSE(manager.isInitialized());
}

TEST_F(SaveServiceManagerTest, LocalServiceKeepsTheDocumentUnderItsKey)
{
    // An empty configuration selects the local service.
    ASSERT_TRUE(manager.init({}).ok());
    EXPECT_FALSE(manager.hasSavedData().value());
    // Having nothing stored is a success that holds an empty optional, not an error.
    EXPECT_FALSE(manager.load().value().has_value());

    const QJsonObject document{{"version", "1.0"}, {"currentPageId", "p1"}};
    ASSERT_TRUE(manager.save(document).ok());
    EXPECT_TRUE(manager.hasSavedData().value());
    EXPECT_EQ(manager.load().value().value(), document);
    // Reading the store directly shows that the document is kept as JSON text under this key.
    const auto text = local.getItem(QString::fromLatin1(storage_keys::EDITOR_PROJECT));
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(QJsonDocument::fromJson(text->toUtf8()).object(), document);

    ASSERT_TRUE(manager.remove().ok());
    EXPECT_FALSE(manager.hasSavedData().value());
}

TEST_F(SaveServiceManagerTest, AnUnreadableLocalDocumentIsAnErrorNotAnEmptyProject)
{
    ASSERT_TRUE(manager.init({}).ok());
    // Broken text is written past the manager, so load() finds a value it cannot parse.
    local.setItem(QString::fromLatin1(storage_keys::EDITOR_PROJECT), QStringLiteral("{not json"));
    EXPECT_FALSE(manager.load().ok());
}

TEST_F(SaveServiceManagerTest, StatusGoesThroughSavingAndRecordsTheTimeOfSuccessOnly)
{
    auto custom = std::make_shared<ScriptedSaveService>();
    ASSERT_TRUE(manager.init({QStringLiteral("local"), custom}).ok());
    std::vector<SaveStatus> seen;
    auto unsubscribe = manager.onStatusChange([&](SaveStatus s) { seen.push_back(s); });
    // This listener throws on every status change and stays registered; saving and the other
    // listener must carry on regardless.
    manager.onStatusChange([](SaveStatus) { throw std::runtime_error("broken listener"); });

    ASSERT_TRUE(manager.save(QJsonObject{{"a", 1}}).ok());
    EXPECT_TRUE(custom->stored.has_value()) << "a given custom service wins over the type";
    EXPECT_EQ(manager.getLastSavedTime(), std::optional<qint64>(5000));

    // The clock moves on before the failing save, so a time wrongly recorded would read 9000 and
    // not 5000.
    clock.setNowMs(9000);
    custom->fail = true;
    EXPECT_EQ(manager.save(QJsonObject{}).error(), QStringLiteral("disk full"));
    EXPECT_EQ(manager.getStatus(), SaveStatus::Error);
    EXPECT_EQ(manager.getLastSavedTime(), std::optional<qint64>(5000));
    EXPECT_EQ(seen, (std::vector<SaveStatus>{SaveStatus::Saving, SaveStatus::Success, SaveStatus::Saving,
                                             SaveStatus::Error}));

    unsubscribe();
    custom->fail = false;
    manager.save(QJsonObject{});
    // The last save would have added Saving and Success, making 6, had the listener still been
    // attached.
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(saveStatusName(manager.getStatus()), QStringLiteral("success"));
}

} // namespace
} // namespace velmora::testing
