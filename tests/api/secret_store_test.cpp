/*
 * Checks that FileSecretStore keeps secrets in files with owner-only modes, overwrites and removes
 * them, and turns away keys that could name a path outside its directory.
 */
#include "support/file_mode.h"

#include "api/net/secret_store.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

std::optional<QString> readNow(SecretStore &store, const QString &key)
{
    // Stays empty unless the callback runs before read returns, so the tests rely on a synchronous
    // answer.
    std::optional<QString> out;
    store.read(key, nullptr, [&](std::optional<QString> v) { out = v; });
    return out;
}

TEST(FileSecretStore, storesOwnerOnlyAndRemoves)
{
    QTemporaryDir dir;
    FileSecretStore store(dir.path() + QStringLiteral("/s"));
    const QString key = QStringLiteral("xq_auth_refresh_token");
    store.write(key, QStringLiteral("v1"));
    store.write(key, QStringLiteral("v2")); // overwriting keeps the mode
    EXPECT_EQ(readNow(store, key), QStringLiteral("v2"));
    EXPECT_EQ(testing::fileMode(store.filePath(key)), 0600);
    EXPECT_EQ(testing::fileMode(dir.path() + QStringLiteral("/s")), 0700);
    store.remove(key);
    EXPECT_FALSE(readNow(store, key).has_value());
}

TEST(FileSecretStore, refusesKeysThatAreNotPlainNames)
{
    QTemporaryDir dir;
    FileSecretStore store(dir.path() + QStringLiteral("/s"));
    for (const char *key : {"../escape", "a/b", "", ".hidden"}) {
        store.write(QString::fromLatin1(key), QStringLiteral("x"));
        EXPECT_FALSE(readNow(store, QString::fromLatin1(key)).has_value()) << key;
    }
    // With the store in /s, the key ../escape would end up as this file one level higher.
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/escape.secret")));
}

} // namespace
} // namespace velmora
