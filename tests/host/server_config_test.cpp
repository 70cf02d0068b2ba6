/*
 * Exercises two things: turning JSON text into a server address and looking that text up on disk,
 * then using the address to build and compare URLs. The parser is driven with byte strings alone,
 * while the locator gets real files in a temporary folder, so its search order and its fallback to
 * DEFAULT_SERVER_URL are seen through actual reads. The endpoint checks stand apart from both and
 * need no file or network. Tables of cases carry much of the detail, and SCOPED_TRACE puts the
 * failing row's name into the message.
 */
#include "api/endpoint/server_config.h"
#include "api/endpoint/server_endpoint.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

TEST(ParseServerConfigTest, AcceptsOnlyOneStringServerUrl)
{
    struct Case
    {
        const char *name;
        QByteArray text;
        // nullopt means the whole text is refused, whereas an empty QString means it was accepted
        // with an empty address.
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"plain", R"({"serverUrl":"http://plant:4000"})", QStringLiteral("http://plant:4000")},
        {"white space around", " \n{ \"serverUrl\" : \"http://a\" }\r\n\t", QStringLiteral("http://a")},
        {"unknown members ignored", R"({"a":1,"serverUrl":"x y z","b":{"serverUrl":1},"c":[{"serverUrl":2}]})",
         QStringLiteral("x y z")},
        {"empty string kept", R"({"serverUrl":""})", QString()},
        {"escaped member name", R"({"server\u0055rl":"http://b"})", QStringLiteral("http://b")},
        {"braces inside strings", R"({"note":"}{,\"serverUrl\"","serverUrl":"http://c"})", QStringLiteral("http://c")},
        {"number", R"({"serverUrl":4000})", std::nullopt},
        {"null", R"({"serverUrl":null})", std::nullopt},
        {"missing", R"({"server":"http://a"})", std::nullopt},
        {"duplicate", R"({"serverUrl":"http://a","serverUrl":"http://b"})", std::nullopt},
        {"duplicate through escape", R"({"serverUrl":"http://a","server\u0055rl":"http://b"})", std::nullopt},
        {"trailing garbage", R"({"serverUrl":"http://a"} x)", std::nullopt},
        {"two documents", R"({"serverUrl":"http://a"}{})", std::nullopt},
        {"malformed", R"({"serverUrl":"http://a",})", std::nullopt},
        {"array", R"(["serverUrl"])", std::nullopt},
        {"empty file", "", std::nullopt},
        {"not UTF-8", "{\"serverUrl\":\"http://\xff\"}", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = parseServerConfig(c.text);
        // Stops the test on a mismatch, because the comparison below dereferences both optionals
        // and needs them to agree.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value());
        if (parsed) {
            EXPECT_EQ(parsed->serverUrl.toStdString(), c.expected->toStdString());
        }
    }
}

// Gives each test its own temporary folder, which plays the part of the executable's folder.
class ServerConfigLocatorTest : public ::testing::Test
{
public:
    // Creates or replaces a file below the temporary folder. A failed assertion here leaves only
    // this helper; the calling test goes on. The QFile destructor closes the file on return, so
    // the content is on disk before the locator reads it.
    void write(const QString &relative, const QByteArray &content)
    {
        const QString path = dir.filePath(relative);
        // The _up_ folder does not exist at first, and opening a file for writing does not create
        // its parent folders.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }
    QTemporaryDir dir;
};

TEST_F(ServerConfigLocatorTest, SearchesBesideExecutableThenUp)
{
    struct Case
    {
        const char *name;
        // nullopt means no file at all, which is a different case from a file whose content is
        // refused.
        std::optional<QByteArray> beside;
        std::optional<QByteArray> up;
        const char *expected;
    };
    const QByteArray good = R"({"serverUrl":"http://beside"})";
    const QByteArray upGood = R"({"serverUrl":"http://up"})";
    const Case cases[] = {
        {"no file anywhere", std::nullopt, std::nullopt, DEFAULT_SERVER_URL},
        {"beside wins", good, upGood, "http://beside"},
        {"malformed beside, valid up", QByteArray("{nope"), upGood, "http://up"},
        {"number beside, valid up", QByteArray(R"({"serverUrl":1})"), upGood, "http://up"},
        {"only up", std::nullopt, upGood, "http://up"},
        {"both invalid", QByteArray("[]"), QByteArray("{}"), DEFAULT_SERVER_URL},
        {"empty value is a value", QByteArray(R"({"serverUrl":""})"), upGood, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Rows share one folder, so old files must go first. Otherwise "only up" would still find
        // the number file that the row before it wrote beside the executable. Removing a file that
        // is not there just returns false.
        QFile::remove(dir.filePath(QStringLiteral("config.json")));
        QFile::remove(dir.filePath(QStringLiteral("_up_/config.json")));
        if (c.beside)
            write(QStringLiteral("config.json"), *c.beside);
        if (c.up)
            write(QStringLiteral("_up_/config.json"), *c.up);
        EXPECT_EQ(ServerConfigLocator(dir.path()).getServerConfig().serverUrl.toStdString(), std::string(c.expected));
    }
}

TEST_F(ServerConfigLocatorTest, ReadsFilesAgainOnEveryCall)
{
    const ServerConfigLocator locator(dir.path());
    write(QStringLiteral("config.json"), R"({"serverUrl":"http://first"})");
    EXPECT_EQ(locator.getServerConfig().serverUrl, QStringLiteral("http://first"));
    write(QStringLiteral("config.json"), R"({"serverUrl":"http://second"})");
    EXPECT_EQ(locator.getServerConfig().serverUrl, QStringLiteral("http://second"));
}

TEST(ServerConfigLocatorPathsTest, EmptyFolderMeansCurrentDirectory)
{
    // An empty folder must become "." and not vanish, since "/config.json" would point at the root
    // of the file system.
    const QStringList paths = ServerConfigLocator(QString()).candidatePaths();
    EXPECT_EQ(paths, (QStringList{QStringLiteral("./config.json"), QStringLiteral("./_up_/config.json")}));
}

TEST(ServerConfigTest, SerialisesAsSingleMember)
{
    // Compares bytes, so the compact form without spaces or a line break is part of what is fixed
    // here.
    EXPECT_EQ(ServerConfig{QStringLiteral("http://a")}.toJson(), QByteArray(R"({"serverUrl":"http://a"})"));
}

TEST(ServerEndpointTest, RewritesOnlyRelativeAddresses)
{
    // All three trailing slashes must go, or appending /api/v1 would give a doubled slash in the
    // path.
    ServerEndpoint endpoint(QStringLiteral("http://plant:4000///"));
    EXPECT_EQ(endpoint.baseUrl(), QStringLiteral("http://plant:4000"));
    EXPECT_EQ(endpoint.apiBaseUrl(), QStringLiteral("http://plant:4000/api/v1"));
    struct Case
    {
        const char *address;
        const char *expected;
    };
    // Only an address with exactly one leading slash gets the server put in front. Two slashes
    // start a URL that names its own host, so //cdn.example/x.js stays as it is.
    const Case cases[] = {{"/api/v1/users", "http://plant:4000/api/v1/users"},
                          {"//cdn.example/x.js", "//cdn.example/x.js"},
                          {"https://other/x", "https://other/x"},
                          {"relative/x", "relative/x"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(endpoint.resolve(QString::fromLatin1(c.address)).toString(), QString::fromLatin1(c.expected));
    }
    EXPECT_TRUE(endpoint.isServerOrigin(QUrl(QStringLiteral("http://PLANT:4000/api/v1/x"))));
    EXPECT_FALSE(endpoint.isServerOrigin(QUrl(QStringLiteral("http://plant:4001/api"))));
    EXPECT_FALSE(endpoint.isServerOrigin(QUrl(QStringLiteral("https://plant:4000/api"))));
    EXPECT_FALSE(endpoint.isServerOrigin(QUrl(QStringLiteral("http://plant.evil:4000/api"))));
    EXPECT_TRUE(endpoint.isServerOrigin(QUrl(QStringLiteral("ws://plant:4000/socket.io/"))));
    EXPECT_FALSE(endpoint.isServerOrigin(QUrl(QStringLiteral("wss://plant:4000/socket.io/"))));
    EXPECT_FALSE(endpoint.isServerOrigin(QUrl(QStringLiteral("ftp://plant:4000/x"))));
    EXPECT_FALSE(endpoint.isServerOrigin(QUrl(QStringLiteral("/api/v1/x"))));

    // Clearing the address returns to the default and does not leave an empty base.
    endpoint.setServerUrl(QString());
    EXPECT_EQ(endpoint.baseUrl(), QString::fromLatin1(DEFAULT_SERVER_URL));
}

} // namespace
