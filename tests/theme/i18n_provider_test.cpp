/*
 * Checks how I18nProvider finds a text: first in the table that the plugin's loader returns for
 * the current locale, then in the shared system table, then in the caller's fallback, and last as
 * the key itself. The loaders are lambdas that parse small JSON literals or return nullopt to act
 * as a failed load.
 */
#include "core/i18n/i18n_provider.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace velmora;

TEST(I18nProvider, PluginTableThenSystemTableThenFallback)
{
    I18nProvider i18n;
    i18n.registerPluginLocale("gauge", [](const QString &locale) -> std::optional<QJsonObject> {
        const char *text = locale == QLatin1String("en-US") ? R"({"props":{"min":"Minimum"}})"
                                                            : R"({"props":{"min":"最小值"}})";
        return QJsonDocument::fromJson(text).object();
    });
    // No locale has been set yet, so this also expects the provider to start in a locale other
    // than en-US.
    EXPECT_EQ(i18n.t("gauge", "props.min"), QStringLiteral("最小值"));
    // The gauge table has no common.ok, so this text must come from the system table.
    EXPECT_EQ(i18n.t("gauge", "common.ok"), QStringLiteral("确定"));
    EXPECT_EQ(i18n.t("gauge", "props.max", "Max"), QStringLiteral("Max"));
    EXPECT_EQ(i18n.t("gauge", "props.max"), QStringLiteral("props.max"));
    i18n.setLocale("en-US");
    EXPECT_EQ(i18n.t("gauge", "props.min"), QStringLiteral("Minimum"));
    EXPECT_EQ(i18n.tCommon("refresh"), QStringLiteral("Refresh"));
    EXPECT_EQ(i18n.tCategory("svg"), QStringLiteral("SVG Components"));
}

TEST(I18nProvider, FailingLoaderIsSkippedAndListenersRun)
{
    I18nProvider i18n;
    i18n.registerPluginLocale("broken", [](const QString &) -> std::optional<QJsonObject> { return std::nullopt; });
    i18n.registerPluginLocale("label", [](const QString &) -> std::optional<QJsonObject> {
        return QJsonDocument::fromJson(R"({"name":"Label"})").object();
    });
    QStringList seen;
    auto off = i18n.onLocaleChanged([&](const QString &l) { seen.append(l); });
    i18n.setLocale("en-US");
    // Detaching before the second switch is what keeps zh-CN out of seen.
    off();
    i18n.setLocale("zh-CN");
    EXPECT_EQ(seen, QStringList{"en-US"});
    EXPECT_EQ(i18n.t("label", "name"), QStringLiteral("Label"));
}

TEST(I18nProvider, ReRegisteringReplacesLoader)
{
    I18nProvider i18n;
    i18n.registerPluginLocale("x", [](const QString &) -> std::optional<QJsonObject> {
        return QJsonDocument::fromJson(R"({"a":"old","b":"only-old"})").object();
    });
    i18n.registerPluginLocale("x", [](const QString &) -> std::optional<QJsonObject> {
        return QJsonDocument::fromJson(R"({"a":"new"})").object();
    });
    EXPECT_EQ(i18n.t("x", "a"), QStringLiteral("new"));
    // Only the first loader supplied b, so getting the key back shows that re-registering replaces
    // the table and does not merge it.
    EXPECT_EQ(i18n.t("x", "b"), QStringLiteral("b"));
}
