/*
 * Defines a theme as nested groups of plain strings and declares the function that flattens them
 * into a name-to-value map. Nothing here checks the strings, so a field left unset is simply empty
 * and is published that way. The map is sorted by variable name, not by the order of the fields.
 */
#pragma once

#include <QMap>
#include <QString>

#include <optional>

namespace velmora {

struct ButtonTokens
{
    QString background, hover, active, text;
};

struct ControlButtonTokens
{
    QString background, hover, active, text, border;
};

struct StatusTokens
{
    QString success, warning, error, info;
};

struct RadiusTokens
{
    QString sm, md, lg, xl;
};

struct ShadowTokens
{
    QString small, medium, large, card, modal, dropdown;
};

struct TransitionTokens
{
    QString fast, normal, slow, theme;
};

struct IndustrialTokens
{
    QString pipeFlowing, pipeStopped, pipeBlocked, tankNormal, tankHigh, tankLow, gaugeNormal, gaugeWarn, gaugeAlarm,
        valveOpen, valveClosed, alarmCritical, alarmMajor, alarmMinor;
};

// One named set of colour and style tokens.
struct ThemeTokens
{
    QString primary, secondary, accent;
    QString background, surface, headerBackground, elevated, backDrop;
    QString text, textSecondary, textTertiary, textDisabled, headerText;
    QString border, borderLight, borderFocus;
    ButtonTokens button;
    ControlButtonTokens controlButton;
    StatusTokens status;
    RadiusTokens radius;
    ShadowTokens shadow;
    TransitionTokens transition;
    // Left unset for a theme without industrial colours; themeCssVars then adds no --industrial-*
    // entry.
    std::optional<IndustrialTokens> industrial;
};

// Style variable name -> value ("--primary" -> "#2196F3").
using ThemeCssVars = QMap<QString, QString>;

// Returns a new map by value, so later changes to the tokens don't reach it.
ThemeCssVars themeCssVars(const ThemeTokens &tokens);

} // namespace velmora
