/*
 * Holds the name of the current theme and spreads a change of it to storage, subscribers and Qt
 * listeners. setTheme() settles the name, saves it, rebuilds the variable map in
 * applyThemeToDOM(), then calls the subscribers and emits themeChanged. The colour getters read
 * that map through variable(), with a fallback for each entry, and cache the result under the
 * applied theme's name. getCurrentTheme() dereferences the registry lookup directly, so m_current
 * must name a registered theme, and the default theme must be registered too.
 */
#include "theme/theme_manager.h"

#include "theme/builtin_themes.h"

#include <QDebug>

namespace velmora {

ThemeManager::ThemeManager(ThemeStorage storage, QObject *parent) :
    QObject(parent),
    m_storage(std::move(storage)),
    m_current(QString::fromLatin1(DEFAULT_THEME_NAME))
{
    if (m_storage.read) {
        // An empty optional is reported as a failed read, while a stored name the registry does
        // not hold is passed over silently. Both leave the default theme in place.
        const std::optional<QString> stored = m_storage.read();
        if (!stored)
            qWarning() << "[Theme] Failed to load theme from localStorage";
        else if (m_registry.contains(*stored))
            m_current = *stored;
    }
    applyThemeToDOM();
}

const ThemeTokens &ThemeManager::getCurrentTheme() const
{
    return *m_registry.get(m_current);
}

void ThemeManager::setTheme(const QString &name)
{
    QString chosen = name;
    // From here on only the replacement counts: an unknown name leads to "dark" being saved and
    // announced, not the name asked for.
    if (!m_registry.contains(chosen)) {
        qWarning().noquote() << "[Theme] Theme" << name << "not found, using dark instead";
        chosen = QString::fromLatin1(DEFAULT_THEME_NAME);
    }
    m_current = chosen;
    // Storage is optional, and a failed write only warns; the theme still changes for the running
    // program.
    if (m_storage.write && !m_storage.write(chosen))
        qWarning() << "[Theme] Failed to save theme to localStorage";
    // Has to come before the callbacks, so that a subscriber asking for colours gets those of the
    // new theme.
    applyThemeToDOM();
    // Subscribers may unsubscribe while being called: iterate over a copy.
    const auto subscribers = m_subscribers;
    // Because of the copy, a subscriber that an earlier one removes during this round is still
    // called one last time.
    for (const auto &s : subscribers)
        s.second(m_current, getCurrentTheme());
    emit themeChanged(m_current);
}

void ThemeManager::applyThemeToDOM()
{
    if (!m_registry.contains(m_current))
        m_current = QString::fromLatin1(DEFAULT_THEME_NAME);
    // Name and variables are set together, since the caches use the name to tell whether their
    // colours still belong to the map.
    m_appliedName = m_current;
    m_applied = themeCssVars(getCurrentTheme());
}

// Calls the callback at once with the current theme, so a subscriber needs no separate first read;
// an empty callback is not allowed. The returned function removes the entry by its id, and calling
// it twice does no harm. It holds a bare pointer to the manager, so it must not be called after
// the manager is gone.
std::function<void()> ThemeManager::subscribe(Subscriber callback)
{
    const int id = m_nextSubscriberId++;
    m_subscribers.append({id, callback});
    callback(m_current, getCurrentTheme());
    return [this, id] { m_subscribers.removeIf([id](const auto &s) { return s.first == id; }); };
}

ThemeCssVars ThemeManager::getThemeCssVars(const QString &name) const
{
    const ThemeTokens *t = m_registry.get(name);
    return t ? themeCssVars(*t) : ThemeCssVars{};
}

QString ThemeManager::getThemeMode(const QString &name) const
{
    return isDarkThemeName(name) ? QStringLiteral("dark") : QStringLiteral("light");
}

QStringList ThemeManager::getLightThemes() const
{
    // Keeps the registry's order. Both this list and the dark one use the same name test, so a
    // registered name lands in exactly one of them.
    QStringList out;
    for (const QString &n : m_registry.getNames())
        if (!isDarkThemeName(n))
            out.append(n);
    return out;
}

QStringList ThemeManager::getDarkThemes() const
{
    QStringList out;
    for (const QString &n : m_registry.getNames())
        if (isDarkThemeName(n))
            out.append(n);
    return out;
}

QString ThemeManager::variable(const QString &name, const QString &fallback) const
{
    // A variable that is missing and one that holds only spaces are treated alike: both give the
    // fallback.
    const QString v = m_applied.value(name).trimmed();
    return v.isEmpty() ? fallback : v;
}

ThemeColors ThemeManager::getThemeColors() const
{
    const QString key = m_appliedName.isEmpty() ? QStringLiteral("dark") : m_appliedName;
    // One set of colours is kept, for the last theme asked about. The check compares names only,
    // so new values under an unchanged name show up only after invalidateThemeCache().
    if (m_colorCache && m_colorCache->first == key)
        return m_colorCache->second;
    ThemeColors c;
    c.background = variable("--background", "#F5F5F5");
    c.surface = variable("--surface", "#FFFFFF");
    c.elevated = variable("--elevated", "#FFFFFF");
    c.backDrop = variable("--backdrop", "rgba(0, 0, 0, 0.3)");
    c.text = variable("--text", "#333333");
    c.textSecondary = variable("--text-secondary", "#666666");
    c.textTertiary = variable("--text-tertiary", "#999999");
    c.textDisabled = variable("--text-disabled", "#CCCCCC");
    c.border = variable("--border", "#CCCCCC");
    c.borderLight = variable("--border-light", "#E0E0E0");
    c.borderFocus = variable("--border-focus", "#2196F3");
    c.primary = variable("--primary", "#2196F3");
    c.secondary = variable("--secondary", "#4CAF50");
    c.accent = variable("--accent", "#FF9800");
    c.success = variable("--status-success", "#4CAF50");
    c.warning = variable("--status-warning", "#FFC107");
    c.error = variable("--status-error", "#F44336");
    c.info = variable("--status-info", "#2196F3");
    m_colorCache = qMakePair(key, c);
    return c;
}

IndustrialTokens ThemeManager::getIndustrialColors() const
{
    // Works like getThemeColors() but with a cache of its own, so either set can be filled without
    // the other.
    const QString key = m_appliedName.isEmpty() ? QStringLiteral("dark") : m_appliedName;
    if (m_industrialCache && m_industrialCache->first == key)
        return m_industrialCache->second;
    IndustrialTokens i;
    i.pipeFlowing = variable("--industrial-pipe-flowing", "#2196F3");
    i.pipeStopped = variable("--industrial-pipe-stopped", "#9E9E9E");
    i.pipeBlocked = variable("--industrial-pipe-blocked", "#F44336");
    i.tankNormal = variable("--industrial-tank-normal", "#2196F3");
    i.tankHigh = variable("--industrial-tank-high", "#FFC107");
    i.tankLow = variable("--industrial-tank-low", "#F44336");
    i.gaugeNormal = variable("--industrial-gauge-normal", "#2196F3");
    i.gaugeWarn = variable("--industrial-gauge-warn", "#FFC107");
    i.gaugeAlarm = variable("--industrial-gauge-alarm", "#F44336");
    i.valveOpen = variable("--industrial-valve-open", "#4CAF50");
    i.valveClosed = variable("--industrial-valve-closed", "#9E9E9E");
    i.alarmCritical = variable("--industrial-alarm-critical", "#F44336");
    i.alarmMajor = variable("--industrial-alarm-major", "#FF9800");
    i.alarmMinor = variable("--industrial-alarm-minor", "#FFC107");
    m_industrialCache = qMakePair(key, i);
    return i;
}

QString ThemeManager::getThemeColor(const QString &key) const
{
    const ThemeColors c = getThemeColors();
    // Keys are the field names, not the CSS names: "backDrop" works here, "--backdrop" does not.
    // An unknown key gives an empty string.
    const QHash<QString, QString> byKey = {
        {"background", c.background},
        {"surface", c.surface},
        {"elevated", c.elevated},
        {"backDrop", c.backDrop},
        {"text", c.text},
        {"textSecondary", c.textSecondary},
        {"textTertiary", c.textTertiary},
        {"textDisabled", c.textDisabled},
        {"border", c.border},
        {"borderLight", c.borderLight},
        {"borderFocus", c.borderFocus},
        {"primary", c.primary},
        {"secondary", c.secondary},
        {"accent", c.accent},
        {"success", c.success},
        {"warning", c.warning},
        {"error", c.error},
        {"info", c.info},
    };
    return byKey.value(key);
}

QString ThemeManager::getIndustrialColor(const QString &key) const
{
    const IndustrialTokens i = getIndustrialColors();
    // Takes field names such as "tankHigh", and again answers an unknown key with an empty string.
    const QHash<QString, QString> byKey = {
        {"pipeFlowing", i.pipeFlowing}, {"pipeStopped", i.pipeStopped}, {"pipeBlocked", i.pipeBlocked},
        {"tankNormal", i.tankNormal},   {"tankHigh", i.tankHigh},       {"tankLow", i.tankLow},
        {"gaugeNormal", i.gaugeNormal}, {"gaugeWarn", i.gaugeWarn},     {"gaugeAlarm", i.gaugeAlarm},
        {"valveOpen", i.valveOpen},     {"valveClosed", i.valveClosed}, {"alarmCritical", i.alarmCritical},
        {"alarmMajor", i.alarmMajor},   {"alarmMinor", i.alarmMinor},
    };
    return byKey.value(key);
}

void ThemeManager::invalidateThemeCache()
{
    // Only the two caches are dropped. The variable map stays, so the next getter rebuilds its
    // colours from what applyThemeToDOM() last stored.
    m_colorCache.reset();
    m_industrialCache.reset();
}

} // namespace velmora
