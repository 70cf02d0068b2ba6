#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

namespace velmora {

// The side panels' widths as the layout tab edits them.
struct LayoutSettings
{
    static constexpr int DEFAULT_LEFT_WIDTH = 220;
    static constexpr int DEFAULT_RIGHT_WIDTH = 320;
    static constexpr int DEFAULT_MIN_PANEL_WIDTH = 200;
    static constexpr int DEFAULT_MAX_PANEL_WIDTH = 600;
    static constexpr int DEFAULT_COLLAPSED_WIDTH = 16;

    int leftPanelDefaultWidth = DEFAULT_LEFT_WIDTH;
    int rightPanelDefaultWidth = DEFAULT_RIGHT_WIDTH;
    int minWidth = DEFAULT_MIN_PANEL_WIDTH;
    int maxWidth = DEFAULT_MAX_PANEL_WIDTH;
    int collapsedWidth = DEFAULT_COLLAPSED_WIDTH;

    bool operator==(const LayoutSettings &) const = default;

    // From the `ui` section; missing members take the defaults.
    static LayoutSettings fromUi(const QJsonObject &ui);
    // The `ui` members these settings are stored as.
    QJsonObject toUiMembers() const;
    // The record published with "layout-config-changed".
    QVariantMap toRecord() const;

    // The message key of the first rule broken, in the order the user is told
    // about them; empty when every rule holds.
    QString firstBrokenRule() const;
};

} // namespace velmora
