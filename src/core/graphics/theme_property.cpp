/*
 * Describes the "theme" property as JSON and interprets the follow-system part of that
 * description. createThemeProperty builds the descriptor, and a ThemeFollowRule made from its
 * "followSystem" object answers which mode a value stands for and whether it clashes with the
 * current mode. The rule holds no current mode of its own: callers pass it in on each query.
 */
#include "core/graphics/theme_property.h"

#include <QJsonArray>

namespace velmora {

namespace {
// Shared by the default value, the enum, followValue and the fallback for a rule without one, so
// that these cannot drift apart.
const QString kFollowSystem = QStringLiteral("follow-system");
}

QJsonObject createThemeProperty()
{
    const QJsonObject followSystem{
        {QStringLiteral("followValue"), kFollowSystem},
        {QStringLiteral("valueByThemeMode"), QJsonObject{{"dark", "dark"}, {"light", "light"}}},
        {QStringLiteral("modeByValue"),
         QJsonObject{{"dark", "dark"}, {"light", "light"}, {"classic", "light"}, {"enterprise-blue", "dark"}}},
        {QStringLiteral("mismatchHintKey"), QStringLiteral("themePenetration.theme.mismatchHint")},
        {QStringLiteral("restoreLabelKey"), QStringLiteral("themePenetration.theme.restoreFollow")},
    };
    return {
        {QStringLiteral("name"), QStringLiteral("theme")},
        {QStringLiteral("kind"), QStringLiteral("enum")},
        {QStringLiteral("labelKey"), QStringLiteral("themePenetration.properties.theme")},
        {QStringLiteral("defaultValue"), kFollowSystem},
        {QStringLiteral("valueSchema"),
         QJsonObject{{"enum", QJsonArray{kFollowSystem, "dark", "light", "classic", "enterprise-blue"}}}},
        {QStringLiteral("drivableBy"), QJsonObject{{"theme", true}}},
        {QStringLiteral("followSystem"), followSystem},
        {QStringLiteral("ui"),
         QJsonObject{{"type", "select"}, {"group", "display"}, {"groupKey", "themePenetration.groups.display"}}},
    };
}

ThemeFollowRule::ThemeFollowRule(QJsonObject followSystem) : m_rule(std::move(followSystem)) {}

QString ThemeFollowRule::followValue() const
{
    return m_rule.value(QLatin1String("followValue")).toString(kFollowSystem);
}

QString ThemeFollowRule::modeForValue(const QString &value, const QString &currentMode) const
{
    if (value == followValue())
        return currentMode;
    // "classic" gives "light" whatever the current mode is. A value the table does not name gives
    // the current mode back.
    return m_rule.value(QLatin1String("modeByValue")).toObject().value(value).toString(currentMode);
}

bool ThemeFollowRule::isMismatch(const QString &value, const QString &currentMode) const
{
    // With the current mode "dark", "classic" maps to "light" and is a mismatch, while
    // "enterprise-blue" maps to "dark" and is not.
    return value != followValue() && modeForValue(value, currentMode) != currentMode;
}

QString ThemeFollowRule::followOptionLabelKey(const QString &currentMode)
{
    // Any mode other than "dark", an empty one included, gets the light label.
    return currentMode == QLatin1String("dark") ? QStringLiteral("configPanel.followSystem.labelWithDark")
                                                : QStringLiteral("configPanel.followSystem.labelWithLight");
}

QString ThemeFollowRule::mismatchHint(const MessageLookup &lookup) const
{
    return translatedOr(lookup, m_rule.value(QLatin1String("mismatchHintKey")).toString(),
                        QStringLiteral("当前皮肤与系统主题不一致"));
}

QString ThemeFollowRule::restoreLabel(const MessageLookup &lookup) const
{
    return translatedOr(lookup, m_rule.value(QLatin1String("restoreLabelKey")).toString(), QStringLiteral("跟随系统"));
}

} // namespace velmora
