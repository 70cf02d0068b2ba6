#pragma once

#include <QWidget>

#include <functional>
#include <vector>

class QLineEdit;
class QMenu;
class QToolButton;

namespace velmora {

class ConfigStore;
class ThemeManager;

// The header's right-hand tools: search, full screen, language, theme, data
// centre and settings. Language and theme are stored in the configuration's
// `ui` section; the interface follows `ui.language` whoever changes it.
class GlobalTools : public QWidget
{
    Q_OBJECT
public:
    struct ThemeChoice
    {
        const char *name;
        const char *icon;
        const char *labelKey;
    };
    struct LanguageChoice
    {
        const char *locale;
        const char *flag;
    };
    static const std::vector<ThemeChoice> &themeChoices();
    static const std::vector<LanguageChoice> &languageChoices();

    struct Hooks
    {
        std::function<void(const QString &path)> navigate; // this window's router
        std::function<void()> openSettings;                // empty: the button is disabled
    };

    GlobalTools(ConfigStore &config, ThemeManager *theme, Hooks hooks, QWidget *parent = nullptr);

    void chooseLanguage(const QString &locale);
    void chooseTheme(const QString &name);
    void toggleFullScreen();
    // Applies `ui.language` when the interface shows another language.
    void followConfiguredLanguage();

    QToolButton *languageButton() const { return m_language; }
    QToolButton *themeButton() const { return m_theme; }
    QToolButton *fullScreenButton() const { return m_fullScreen; }
    QToolButton *dataCenterButton() const { return m_dataCenter; }
    QToolButton *settingsButton() const { return m_settings; }
    void setSettingsHandler(std::function<void()> openSettings);
    void retranslate();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fillLanguageMenu();
    void fillThemeMenu();
    QString currentThemeName() const;

    ConfigStore &m_config;
    ThemeManager *m_themeManager;
    Hooks m_hooks;
    QLineEdit *m_search;
    QToolButton *m_fullScreen;
    QToolButton *m_language;
    QToolButton *m_theme;
    QToolButton *m_dataCenter;
    QToolButton *m_settings;
};

} // namespace velmora
