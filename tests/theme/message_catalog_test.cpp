/*
 * Checks MessageCatalog, which looks up dotted keys in nested JSON tables held per locale. The
 * first tests register small tables by hand to pin the fallback order, locale aliases, placeholder
 * filling and the change signal. The last one loads the built-in tables and compares the two
 * languages key by key.
 */
#include "core/i18n/message_catalog.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace velmora;

namespace {
// Malformed text gives an empty object and no error, so a typo in a literal shows up later as a
// missing key.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}
} // namespace

TEST(MessageCatalog, FallbackChainAndAliases)
{
    MessageCatalog catalog;
    catalog.registerLocaleMessages("en-US",
                                   json(R"({"system":{"nav":{"projects":"Projects","only":"English only"}}})"));
    catalog.registerLocaleMessages("zh-CN", json(R"({"system":{"nav":{"projects":"项目"}}})"));
    struct Case
    {
        const char *locale;
        const char *key;
        QString expected;
    };
    // For zh-CN, system.nav.only is absent from the Chinese table and comes from en-US. The short
    // names zh and en reach the full locales, fr-FR has no table and gets English, and a key found
    // nowhere is returned unchanged.
    const Case cases[] = {
        {"zh-CN", "system.nav.projects", QStringLiteral("项目")},
        {"zh-CN", "system.nav.only", QStringLiteral("English only")},
        {"zh", "system.nav.projects", QStringLiteral("项目")},
        {"en", "system.nav.projects", QStringLiteral("Projects")},
        {"fr-FR", "system.nav.projects", QStringLiteral("Projects")},
        {"zh-CN", "system.nav.missing", QStringLiteral("system.nav.missing")},
    };
    for (const Case &c : cases) {
        catalog.setLocale(c.locale);
        EXPECT_EQ(catalog.translate(c.key), c.expected) << c.locale << " " << c.key;
    }
}

TEST(MessageCatalog, RegisteringZhCnAlsoServesZh)
{
    MessageCatalog catalog;
    // The locale is taken from the module name without its .json ending.
    catalog.registerLocaleModules({{"zh-CN.json", json(R"({"a":{"b":"乙"}})")}});
    EXPECT_TRUE(catalog.has("zh", "a.b"));
    EXPECT_TRUE(catalog.has("zh-CN", "a.b"));
    EXPECT_FALSE(catalog.has("en-US", "a.b"));
}

TEST(MessageCatalog, ArgumentsAndLocaleSignal)
{
    MessageCatalog catalog;
    catalog.registerLocaleMessages("en-US", json(R"({"tabs":{"count":"{n} tabs open"}})"));
    catalog.setLocale("en-US");
    EXPECT_EQ(catalog.translate("tabs.count", {{"n", "3"}}), QStringLiteral("3 tabs open"));
    int changes = 0;
    QObject::connect(&catalog, &MessageCatalog::localeChanged, &catalog, [&] { ++changes; });
    // Setting the locale already in use must not emit, so only the switch to zh-CN counts and
    // changes ends at 1.
    catalog.setLocale("en-US");
    catalog.setLocale("zh-CN");
    EXPECT_EQ(changes, 1);
}

// Every key shipped in one language has a text in the other, and no text is its own key.
TEST(MessageCatalog, BuiltinTablesAreCompleteInBothLanguages)
{
    MessageCatalog catalog;
    catalog.loadBuiltinTables();
    const QStringList zh = catalog.keys("zh-CN");
    const QStringList en = catalog.keys("en-US");
    ASSERT_FALSE(en.isEmpty());
    // Both directions are needed, since one loop alone would accept extra keys in the other
    // language.
    for (const QString &key : en)
        EXPECT_TRUE(catalog.has("zh-CN", key)) << "missing zh-CN: " << key.toStdString();
    for (const QString &key : zh)
        EXPECT_TRUE(catalog.has("en-US", key)) << "missing en-US: " << key.toStdString();
    for (const char *locale : {"zh-CN", "en-US"}) {
        catalog.setLocale(locale);
        // Because translate falls back to English, this check would not notice a missing Chinese
        // text; the has loops above cover that.
        for (const QString &key : en)
            EXPECT_NE(catalog.translate(key), key) << locale << " " << key.toStdString();
    }
}
