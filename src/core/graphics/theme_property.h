#pragma once

#include "core/graphics/panel_schema.h"

#include <QJsonObject>
#include <QString>

namespace velmora {

// The "theme" property descriptor that system-category types put first: a
// graphic either follows the global theme or picks one theme for itself.
QJsonObject createThemeProperty();

// Reads the followSystem metadata of a theme field.
class ThemeFollowRule
{
public:
    explicit ThemeFollowRule(QJsonObject followSystem);

    QString followValue() const;
    // The mode ("dark" or "light") a value selects; follow-system takes the current mode.
    QString modeForValue(const QString &value, const QString &currentMode) const;
    // True when a chosen value's mode differs from the current one (the panel then offers a restore button).
    bool isMismatch(const QString &value, const QString &currentMode) const;

    // Texts the panel shows, from the message tables with their fixed fallbacks.
    static QString followOptionLabelKey(const QString &currentMode);
    QString mismatchHint(const MessageLookup &lookup) const;
    QString restoreLabel(const MessageLookup &lookup) const;

private:
    QJsonObject m_rule;
};

} // namespace velmora
