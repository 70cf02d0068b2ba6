/*
 * Turns theme tokens into a QPalette and a style sheet and sets both on the application.
 * ThemeApplier::apply() runs once from the constructor and again on each themeChanged signal,
 * fetching the current tokens from the ThemeManager every time. The two generators treat tokens
 * differently: paletteFromTokens() parses each colour string with tokenColor(), while
 * styleSheetFromTokens() pastes the strings unparsed into a template, which lets sizes such as
 * radii through as well.
 */
#include "theme/theme_applier.h"

#include "theme/theme_manager.h"

#include <QApplication>
#include <QColor>
#include <QRegularExpression>
#include <QWidget>

namespace velmora {

namespace {

// Token colours are "#RRGGBB" or "rgba(r, g, b, a)"; anything else reads as black.
QColor tokenColor(const QString &value)
{
    const QString v = value.trimmed();
    // Only the six-digit form is taken here. A shorter or longer one, or one with a non-hex digit,
    // falls through to the pattern below, fails it too and ends as black.
    if (v.startsWith(QLatin1Char('#')) && v.size() == 7) {
        bool ok = false;
        const uint rgb = v.mid(1).toUInt(&ok, 16);
        if (ok)
            return QColor((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff);
    }
    // Static, so the pattern is built once. The alpha part is optional, and channels must be whole
    // numbers: "rgb(1.5, 0, 0)" does not match and reads as black.
    static const QRegularExpression rgba(
        QStringLiteral("^rgba?\\(\\s*(\\d+)\\s*,\\s*(\\d+)\\s*,\\s*(\\d+)\\s*(?:,\\s*([0-9.]+)\\s*)?\\)$"));
    const auto m = rgba.match(v);
    if (m.hasMatch()) {
        QColor c(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        // Without an alpha part the colour stays opaque. "rgba(0, 0, 0, 0.3)" gives black at 0.3,
        // and an alpha such as 2.5 is cut to 1.0.
        if (!m.captured(4).isEmpty())
            c.setAlphaF(qBound(0.0, m.captured(4).toDouble(), 1.0));
        return c;
    }
    return QColor(Qt::black);
}

} // namespace

QPalette paletteFromTokens(const ThemeTokens &t)
{
    QPalette p;
    p.setColor(QPalette::Window, tokenColor(t.background));
    p.setColor(QPalette::WindowText, tokenColor(t.text));
    p.setColor(QPalette::Base, tokenColor(t.surface));
    p.setColor(QPalette::AlternateBase, tokenColor(t.elevated));
    p.setColor(QPalette::Text, tokenColor(t.text));
    p.setColor(QPalette::PlaceholderText, tokenColor(t.textTertiary));
    p.setColor(QPalette::Button, tokenColor(t.controlButton.background));
    p.setColor(QPalette::ButtonText, tokenColor(t.controlButton.text));
    p.setColor(QPalette::Highlight, tokenColor(t.primary));
    // Selected text lies on the primary colour, so it takes the text colour that goes with the
    // primary button.
    p.setColor(QPalette::HighlightedText, tokenColor(t.button.text));
    p.setColor(QPalette::ToolTipBase, tokenColor(t.elevated));
    p.setColor(QPalette::ToolTipText, tokenColor(t.text));
    p.setColor(QPalette::Link, tokenColor(t.primary));
    p.setColor(QPalette::Mid, tokenColor(t.border));
    p.setColor(QPalette::Light, tokenColor(t.borderLight));
    // setColor() without a group fills the active, inactive and disabled groups alike, so the
    // disabled text colours have to be set after the general ones or they would be overwritten.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, tokenColor(t.textDisabled));
    return p;
}

// Fills named placeholders in a fixed template. The names stand for roles rather than token paths:
// the control* names come from controlButton, used for ordinary push buttons, and the button*
// names from button, used for primary and default ones.
QString styleSheetFromTokens(const ThemeTokens &t)
{
    // Order matters in the sheet: between rules of equal specificity the last match wins, and a
    // pressed button is usually hovered as well, so :pressed follows :hover. The radio indicator
    // keeps its outer size when checked: 14 px plus two 1 px borders is 16, and so is 6 px plus
    // two 5 px borders; its 8 px radius is half of that, which makes it round. The primary="true"
    // selector matches a property set on the button.
    QString qss = QStringLiteral(R"(
QWidget { color: %text%; }
QMainWindow, QDialog { background: %background%; }
QToolTip { background: %elevated%; color: %text%; border: 1px solid %border%; padding: 4px; }
QLineEdit, QTextEdit, QPlainTextEdit, QSpinBox, QDoubleSpinBox, QComboBox {
  background: %surface%; color: %text%; border: 1px solid %border%; border-radius: %radiusMd%; padding: 4px 6px;
  selection-background-color: %primary%; selection-color: %buttonText%;
}
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QSpinBox:focus, QComboBox:focus { border-color: %borderFocus%; }
QLineEdit:disabled, QComboBox:disabled { color: %textDisabled%; }
QPushButton {
  background: %controlBg%; color: %controlText%; border: 1px solid %controlBorder%;
  border-radius: %radiusMd%; padding: 5px 14px; min-height: 20px;
}
QPushButton:hover { background: %controlHover%; }
QPushButton:pressed { background: %controlActive%; color: %buttonText%; }
QPushButton:disabled { color: %textDisabled%; }
QPushButton[primary="true"], QPushButton:default {
  background: %buttonBg%; color: %buttonText%; border: 1px solid %buttonBg%;
}
QPushButton[primary="true"]:hover, QPushButton:default:hover { background: %buttonHover%; }
QPushButton[primary="true"]:pressed, QPushButton:default:pressed { background: %buttonActive%; }
QMenuBar { background: %headerBg%; color: %headerText%; }
QMenuBar::item:selected { background: %buttonHover%; }
QMenu { background: %elevated%; color: %text%; border: 1px solid %border%; padding: 4px; }
QMenu::item { padding: 5px 24px 5px 16px; border-radius: %radiusSm%; }
QMenu::item:selected { background: %controlHover%; }
QMenu::separator { height: 1px; background: %borderLight%; margin: 4px 8px; }
QTabBar::tab { background: %surface%; color: %textSecondary%; border: 1px solid %borderLight%; padding: 6px 14px; }
QTabBar::tab:selected { color: %text%; border-bottom: 2px solid %primary%; }
QTabBar::tab:hover { color: %text%; }
QHeaderView::section { background: %elevated%; color: %textSecondary%; border: none; border-bottom: 1px solid %border%; padding: 6px; }
QTableView, QTreeView, QListView { background: %surface%; alternate-background-color: %elevated%; border: 1px solid %borderLight%; gridline-color: %borderLight%; }
QTableView::item:selected, QTreeView::item:selected, QListView::item:selected { background: %primary%; color: %buttonText%; }
QScrollBar:vertical { background: transparent; width: 10px; }
QScrollBar:horizontal { background: transparent; height: 10px; }
QScrollBar::handle { background: %border%; border-radius: 4px; min-height: 24px; min-width: 24px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QGroupBox { border: 1px solid %borderLight%; border-radius: %radiusLg%; margin-top: 14px; padding-top: 8px; }
QGroupBox::title { subcontrol-origin: margin; left: 10px; color: %textSecondary%; }
QCheckBox, QRadioButton, QLabel { background: transparent; }
QCheckBox::indicator, QRadioButton::indicator { width: 14px; height: 14px; background: %surface%; border: 1px solid %textTertiary%; }
QCheckBox::indicator { border-radius: 3px; }
QRadioButton::indicator { border-radius: 8px; }
QCheckBox::indicator:checked { background: %primary%; border-color: %primary%; image: url(:/velmora/icons/check.svg); }
QRadioButton::indicator:checked { background: %surface%; border: 5px solid %primary%; width: 6px; height: 6px; }
QCheckBox::indicator:disabled, QRadioButton::indicator:disabled { border-color: %textDisabled%; }
QStatusBar { background: %surface%; color: %textSecondary%; border-top: 1px solid %borderLight%; }
QSplitter::handle { background: %borderLight%; }
)");
    // The percent sign at both ends keeps "%text%" from matching inside "%textSecondary%", so the
    // entries can stand in any order. A placeholder used in the template needs an entry here, or
    // it would stay in the sheet as literal text.
    const QList<QPair<const char *, QString>> values = {
        {"%text%", t.text},
        {"%textSecondary%", t.textSecondary},
        {"%textDisabled%", t.textDisabled},
        {"%textTertiary%", t.textTertiary},
        {"%background%", t.background},
        {"%surface%", t.surface},
        {"%elevated%", t.elevated},
        {"%border%", t.border},
        {"%borderLight%", t.borderLight},
        {"%borderFocus%", t.borderFocus},
        {"%primary%", t.primary},
        {"%headerBg%", t.headerBackground},
        {"%headerText%", t.headerText},
        {"%buttonBg%", t.button.background},
        {"%buttonHover%", t.button.hover},
        {"%buttonActive%", t.button.active},
        {"%buttonText%", t.button.text},
        {"%controlBg%", t.controlButton.background},
        {"%controlHover%", t.controlButton.hover},
        {"%controlActive%", t.controlButton.active},
        {"%controlText%", t.controlButton.text},
        {"%controlBorder%", t.controlButton.border},
        {"%radiusSm%", t.radius.sm},
        {"%radiusMd%", t.radius.md},
        {"%radiusLg%", t.radius.lg},
    };
    for (const auto &v : values)
        qss.replace(QLatin1String(v.first), v.second);
    return qss;
}

ThemeApplier::ThemeApplier(ThemeManager &manager, QApplication &app, QObject *parent) :
    QObject(parent),
    m_manager(manager),
    m_app(app)
{
    // The manager has chosen its first theme before this connection can exist, so the direct
    // apply() below is needed to show it. The slot ignores the signal's theme name and asks the
    // manager for the current tokens instead.
    connect(&m_manager, &ThemeManager::themeChanged, this, &ThemeApplier::apply);
    apply();
}

void ThemeApplier::apply()
{
    const ThemeTokens &t = m_manager.getCurrentTheme();
    // The palette also serves what the sheet has no rule for, such as link and placeholder text.
    m_app.setPalette(paletteFromTokens(t));
    m_app.setStyleSheet(styleSheetFromTokens(t));
    const auto windows = QApplication::topLevelWidgets();
    // update() only queues a paint event, so the drawing happens once control is back in the event
    // loop, with both palette and sheet in place.
    for (QWidget *w : windows)
        w->update();
}

} // namespace velmora
