#pragma once

#include "theme/theme_tokens.h"

#include <QObject>
#include <QPalette>

class QApplication;

namespace velmora {

class ThemeManager;

// Palette and style sheet for widgets, generated from a theme's tokens.
QPalette paletteFromTokens(const ThemeTokens &tokens);
QString styleSheetFromTokens(const ThemeTokens &tokens);

// Keeps the application's widgets in the current theme: applies at once and on every change,
// then asks every top-level window to repaint (painted graphics read tokens at draw time).
class ThemeApplier : public QObject
{
    Q_OBJECT
public:
    ThemeApplier(ThemeManager &manager, QApplication &app, QObject *parent = nullptr);

private:
    void apply();

    ThemeManager &m_manager;
    QApplication &m_app;
};

} // namespace velmora
