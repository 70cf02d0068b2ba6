/*
 * Converts the side panel widths between three forms: the members stored in `ui`, the struct the
 * layout tab edits, and the record sent with an event. It also holds the rules the widths must
 * meet together, which both the layout tab and the JSON import consult before storing.
 */
#include "editor/settings/layout_settings.h"

namespace velmora {
namespace {

// A missing member and one of another type, such as "280" in quotes, both give the fallback.
int member(const QJsonObject &ui, const char *name, int fallback)
{
    const QJsonValue value = ui.value(QLatin1String(name));
    return value.isDouble() ? value.toInt() : fallback;
}

} // namespace

LayoutSettings LayoutSettings::fromUi(const QJsonObject &ui)
{
    LayoutSettings s;
    s.leftPanelDefaultWidth = member(ui, "leftPanelWidth", DEFAULT_LEFT_WIDTH);
    s.rightPanelDefaultWidth = member(ui, "rightPanelWidth", DEFAULT_RIGHT_WIDTH);
    s.minWidth = member(ui, "minPanelWidth", DEFAULT_MIN_PANEL_WIDTH);
    s.maxWidth = member(ui, "maxPanelWidth", DEFAULT_MAX_PANEL_WIDTH);
    s.collapsedWidth = member(ui, "collapsedPanelWidth", DEFAULT_COLLAPSED_WIDTH);
    return s;
}

QJsonObject LayoutSettings::toUiMembers() const
{
    // The stored names differ from the field names: leftPanelDefaultWidth is kept as
    // "leftPanelWidth". fromUi() reads the same five names, so change them together.
    return {{QStringLiteral("leftPanelWidth"), leftPanelDefaultWidth},
            {QStringLiteral("rightPanelWidth"), rightPanelDefaultWidth},
            {QStringLiteral("minPanelWidth"), minWidth},
            {QStringLiteral("maxPanelWidth"), maxWidth},
            {QStringLiteral("collapsedPanelWidth"), collapsedWidth}};
}

QVariantMap LayoutSettings::toRecord() const
{
    return {{QStringLiteral("leftPanelDefaultWidth"), leftPanelDefaultWidth},
            {QStringLiteral("rightPanelDefaultWidth"), rightPanelDefaultWidth},
            {QStringLiteral("minWidth"), minWidth},
            {QStringLiteral("maxWidth"), maxWidth},
            {QStringLiteral("collapsedWidth"), collapsedWidth}};
}

QString LayoutSettings::firstBrokenRule() const
{
    // The range checks further down make sense only once the limits are in order. With a minimum
    // of 600 and a maximum of 200 this rule is reported, not the panel widths that no value could
    // satisfy.
    if (minWidth >= maxWidth)
        return QStringLiteral("settings.minWidthMustBeLessThanMax");
    if (collapsedWidth >= minWidth)
        return QStringLiteral("settings.collapsedWidthMustBeLessThanMin");
    // Both ends are allowed: between 200 and 600, the widths 200 and 600 pass and 199 fails.
    if (leftPanelDefaultWidth < minWidth || leftPanelDefaultWidth > maxWidth)
        return QStringLiteral("settings.leftPanelWidthRange");
    if (rightPanelDefaultWidth < minWidth || rightPanelDefaultWidth > maxWidth)
        return QStringLiteral("settings.rightPanelWidthRange");
    return {};
}

} // namespace velmora
