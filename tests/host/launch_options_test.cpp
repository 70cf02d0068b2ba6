/*
 * Checks how the command line becomes LaunchOptions and which server address wins. The parser is
 * called directly with argument lists, and the config file is a real one in a temporary folder.
 */
#include "host/launch_options.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

QStringList args(std::initializer_list<const char *> list)
{
    // The program name comes first, as in a real argument list, so the options under test start at
    // index 1.
    QStringList out{QStringLiteral("velmora")};
    for (const char *a : list)
        out.append(QString::fromLatin1(a));
    return out;
}

TEST(LaunchOptionsTest, ParsesScreenshotCommandLine)
{
    const Result<LaunchOptions> parsed = LaunchOptions::parse(
        args({"--route", "/system/users", "--screenshot", "/tmp/x.png", "--size", "1280x800", "--theme", "light",
              "--lang", "en-US", "--server", "http://plant:4000"}));
    ASSERT_TRUE(parsed.ok()) << parsed.error().toStdString();
    const LaunchOptions &o = parsed.value();
    // There is no separate switch for this mode; giving --screenshot a file turns it on.
    EXPECT_TRUE(o.screenshotMode());
    EXPECT_EQ(o.route, QStringLiteral("/system/users"));
    EXPECT_EQ(o.size, QSize(1280, 800));
    EXPECT_EQ(o.theme, QStringLiteral("light"));
    EXPECT_EQ(o.language, QStringLiteral("en-US"));
    EXPECT_EQ(o.serverUrl, QStringLiteral("http://plant:4000"));
}

TEST(LaunchOptionsTest, RejectsBadValuesWithAMessage)
{
    const std::initializer_list<const char *> bad[] = {
        {"--size", "1280"},  {"--size", "0x10"},  {"--size", "99999x10"},
        {"--size", "-5x10"}, {"--lang", "fr-FR"}, {"--route", "system"},
        {"--bogus"},         {"stray"},
    };
    // The size rows fail for a missing height, a zero, a number that is too large and a negative
    // one. "system" lacks the leading slash of a route, and "stray" belongs to no option. Each
    // must also leave a message to show to the user.
    for (const auto &b : bad) {
        const Result<LaunchOptions> parsed = LaunchOptions::parse(args(b));
        EXPECT_FALSE(parsed.ok()) << *b.begin();
        EXPECT_FALSE(parsed.error().isEmpty());
    }
}

TEST(LaunchOptionsTest, ServerOptionOverridesConfigFile)
{
    QTemporaryDir dir;
    const ServerConfigLocator locator(dir.path());
    LaunchOptions options;
    // With neither an option nor a config file, the built-in address is used.
    EXPECT_EQ(options.effectiveServerUrl(locator), QString::fromLatin1(DEFAULT_SERVER_URL));
    QFile file(dir.filePath(QStringLiteral("config.json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"serverUrl":"http://from-file:4000"})");
    // Closing writes out the buffered text; until then the file could still look empty to the
    // locator.
    file.close();
    // The locator was created before the file, so the address must be looked up at the time of the
    // call. The order of precedence is option, then file, then default.
    EXPECT_EQ(options.effectiveServerUrl(locator), QStringLiteral("http://from-file:4000"));
    options.serverUrl = QStringLiteral("http://from-option:4000");
    EXPECT_EQ(options.effectiveServerUrl(locator), QStringLiteral("http://from-option:4000"));
}

} // namespace
