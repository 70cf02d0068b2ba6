#pragma once

#include "theme/theme_registry.h"

#include <QObject>

#include <functional>
#include <optional>

namespace velmora {

// Where the chosen theme name is remembered ("scada-editor-theme").
struct ThemeStorage
{
    std::function<std::optional<QString>()> read; // nullopt on a read failure
    std::function<bool(const QString &)> write;   // false on a write failure
};

// Colours read back from the variables in force, with the documented fallbacks.
struct ThemeColors
{
    QString background, surface, elevated, backDrop, text, textSecondary, textTertiary, textDisabled, border,
        borderLight, borderFocus, primary, secondary, accent, success, warning, error, info;
};

// The one global colour theme of the program.
class ThemeManager : public QObject
{
    Q_OBJECT
public:
    using Subscriber = std::function<void(const QString &name, const ThemeTokens &theme)>;

    explicit ThemeManager(ThemeStorage storage = {}, QObject *parent = nullptr);

    ThemeRegistry &registry() { return m_registry; }
    const ThemeRegistry &registry() const { return m_registry; }

    QString getCurrentThemeName() const { return m_current; }
    const ThemeTokens &getCurrentTheme() const;
    QStringList getAvailableThemeNames() const { return m_registry.getNames(); }

    // Unknown names fall back to "dark" (and "dark" is stored).
    void setTheme(const QString &name);
    // Publishes the current theme's variables; what views and graphics read.
    void applyThemeToDOM();

    // Called at once with the current theme, then on every change.
    std::function<void()> subscribe(Subscriber callback);

    // The style variables in force and their "data-theme" name.
    const ThemeCssVars &appliedVariables() const { return m_applied; }
    QString appliedThemeName() const { return m_appliedName; }

    ThemeCssVars getThemeCssVars(const QString &name) const;
    QString getThemeMode(const QString &name) const;
    QStringList getLightThemes() const;
    QStringList getDarkThemes() const;

    ThemeColors getThemeColors() const;
    IndustrialTokens getIndustrialColors() const;
    QString getThemeColor(const QString &key) const;
    QString getIndustrialColor(const QString &key) const;
    void invalidateThemeCache();

signals:
    void themeChanged(const QString &name);

private:
    QString variable(const QString &name, const QString &fallback) const;

    ThemeRegistry m_registry;
    ThemeStorage m_storage;
    QString m_current;
    QString m_appliedName;
    ThemeCssVars m_applied;
    QList<QPair<int, Subscriber>> m_subscribers;
    int m_nextSubscriberId = 0;
    mutable std::optional<QPair<QString, ThemeColors>> m_colorCache;
    mutable std::optional<QPair<QString, IndustrialTokens>> m_industrialCache;
};

} // namespace velmora
