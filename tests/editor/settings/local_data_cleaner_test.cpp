/*
 * Checks that clearing local data empties the key store and asks the secret store to remove the
 * refresh token, and that it also works with no secret store.
 */
#include "core/storage/local_store.h"
#include "editor/settings/local_data_cleaner.h"
#include "api/net/secret_store.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

class RecordingSecretStore final : public SecretStore
{
public:
    // Answers at once with no value, so nothing waits on a callback.
    void read(const QString &, QObject *, ReadDone done) override { done(std::nullopt); }
    void write(const QString &, const QString &) override {}
    void remove(const QString &key) override { removed.append(key); }
    QStringList removed;
};

TEST(LocalDataCleaner, ForgetsEveryKeyAndTheStoredRefreshToken)
{
    QTemporaryDir dir;
    // Declared after the directory and therefore destroyed before it, so the store is gone when
    // its folder is removed.
    LocalStore store(dir.filePath(QStringLiteral("store.sqlite")));
    ASSERT_TRUE(store.setItem(QStringLiteral("scada-editor-config"), QStringLiteral("{}")).ok());
    ASSERT_TRUE(store.setItem(QStringLiteral("scada-editor-project"), QStringLiteral("{}")).ok());
    RecordingSecretStore secrets;

    ASSERT_TRUE(clearLocalData(store, &secrets).ok());
    EXPECT_TRUE(store.keys().isEmpty());
    EXPECT_EQ(secrets.removed, QStringList{QStringLiteral("xq_auth_refresh_token")});

    // A new key is needed, as the store is already empty.
    ASSERT_TRUE(store.setItem(QStringLiteral("theme"), QStringLiteral("light")).ok());
    EXPECT_TRUE(clearLocalData(store, nullptr).ok());
    EXPECT_TRUE(store.keys().isEmpty());
}

} // namespace
} // namespace velmora
