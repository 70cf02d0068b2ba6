/*
 * Flattens the nested token groups of a theme into one map from style variable name to value. The
 * 43 general variables are inserted whatever their value, even an empty string. The 14 industrial
 * ones follow only when the theme carries that group, so a reader of the map needs a fallback for
 * them.
 */
#include "theme/theme_tokens.h"

namespace velmora {

ThemeCssVars themeCssVars(const ThemeTokens &t)
{
    ThemeCssVars v;
    // Writes into v through a reference capture. QMap::insert replaces an existing key, so a name
    // used twice would silently keep just the later value.
    auto put = [&v](const char *name, const QString &value) { v.insert(QLatin1String(name), value); };
    put("--primary", t.primary);
    put("--secondary", t.secondary);
    put("--accent", t.accent);
    put("--background", t.background);
    put("--surface", t.surface);
    put("--header-background", t.headerBackground);
    put("--elevated", t.elevated);
    // Spelled as one word although the field is backDrop; headerBackground, by contrast, becomes
    // --header-background. Readers look the value up by this exact key.
    put("--backdrop", t.backDrop);
    put("--text", t.text);
    put("--text-secondary", t.textSecondary);
    put("--text-tertiary", t.textTertiary);
    put("--text-disabled", t.textDisabled);
    put("--header-text", t.headerText);
    put("--border", t.border);
    put("--border-light", t.borderLight);
    put("--border-focus", t.borderFocus);
    put("--button-background", t.button.background);
    put("--button-hover", t.button.hover);
    put("--button-active", t.button.active);
    put("--button-text", t.button.text);
    put("--control-button-background", t.controlButton.background);
    put("--control-button-hover", t.controlButton.hover);
    put("--control-button-active", t.controlButton.active);
    put("--control-button-text", t.controlButton.text);
    put("--control-button-border", t.controlButton.border);
    put("--status-success", t.status.success);
    put("--status-warning", t.status.warning);
    put("--status-error", t.status.error);
    put("--status-info", t.status.info);
    put("--radius-sm", t.radius.sm);
    put("--radius-md", t.radius.md);
    put("--radius-lg", t.radius.lg);
    put("--radius-xl", t.radius.xl);
    put("--shadow-small", t.shadow.small);
    put("--shadow-medium", t.shadow.medium);
    put("--shadow-large", t.shadow.large);
    put("--shadow-card", t.shadow.card);
    put("--shadow-modal", t.shadow.modal);
    put("--shadow-dropdown", t.shadow.dropdown);
    put("--transition-fast", t.transition.fast);
    put("--transition-normal", t.transition.normal);
    put("--transition-slow", t.transition.slow);
    put("--transition-theme", t.transition.theme);
    // Without the group the --industrial-* keys are absent, not present with empty values. A
    // lookup with a default then yields the default, which an empty entry would prevent.
    if (t.industrial) {
        const IndustrialTokens &i = *t.industrial;
        put("--industrial-pipe-flowing", i.pipeFlowing);
        put("--industrial-pipe-stopped", i.pipeStopped);
        put("--industrial-pipe-blocked", i.pipeBlocked);
        put("--industrial-tank-normal", i.tankNormal);
        put("--industrial-tank-high", i.tankHigh);
        put("--industrial-tank-low", i.tankLow);
        put("--industrial-gauge-normal", i.gaugeNormal);
        put("--industrial-gauge-warn", i.gaugeWarn);
        put("--industrial-gauge-alarm", i.gaugeAlarm);
        put("--industrial-valve-open", i.valveOpen);
        put("--industrial-valve-closed", i.valveClosed);
        put("--industrial-alarm-critical", i.alarmCritical);
        put("--industrial-alarm-major", i.alarmMajor);
        put("--industrial-alarm-minor", i.alarmMinor);
    }
    return v;
}

} // namespace velmora
