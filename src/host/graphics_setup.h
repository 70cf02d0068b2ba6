#pragma once

#include "core/draw/theme_color_resolver.h"

#include <QObject>

namespace velmora {

class ThemeManager;

// Answers "@token:" colours from the theme in force: "textSecondary" reads "--text-secondary".
class ThemeManagerTokenSource : public ThemeTokenSource
{
public:
    explicit ThemeManagerTokenSource(const ThemeManager &theme) : m_theme(theme) {}
    std::optional<QString> tokenColor(const QString &name) const override;

private:
    const ThemeManager &m_theme;
};

// Joins the process-wide graphic registries and drawing to the message tables and the
// theme: built-in types registered once, their texts in the catalogue, token colours
// from the current theme, cached pictures dropped on a theme switch.
class GraphicsSetup : public QObject
{
    Q_OBJECT
public:
    GraphicsSetup(ThemeManager &theme, QObject *parent = nullptr);
    ~GraphicsSetup() override;

private:
    ThemeManagerTokenSource m_tokens;
};

} // namespace velmora
