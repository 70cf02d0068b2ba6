/*
 * Builds the header's row of tools and keeps its texts, menus and ticks in step with the current
 * language and theme. A language choice is only written to the configuration; its change signal
 * leads to followConfiguredLanguage, which sets the catalogue's locale, and the catalogue's own
 * signal then runs retranslate. A theme choice goes to the theme manager first and is stored
 * afterwards, and the manager's signal refills the theme menu. Without a theme manager the theme
 * button stays disabled.
 */
#include "editor/workspace/global_tools.h"

#include "stores/config_store.h"
#include "core/i18n/message_catalog.h"
#include "theme/theme_manager.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

namespace velmora {

namespace {

QToolButton *headerButton(QWidget *parent, const QString &objectName)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setMinimumHeight(30);
    return button;
}

// The menu belongs to the button and starts empty; the fill methods put entries in it.
// InstantPopup opens it on a plain click, so no clicked handler is needed.
QToolButton *dropDownButton(QWidget *parent, const QString &objectName)
{
    QToolButton *button = headerButton(parent, objectName);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setMenu(new QMenu(button));
    return button;
}

} // namespace

const std::vector<GlobalTools::ThemeChoice> &GlobalTools::themeChoices()
{
    // Each name goes to the theme manager, is compared with its current theme name and becomes the
    // action's object name, so it must match the manager's spelling or the entry never shows as
    // current. The order here is the menu's order.
    static const std::vector<ThemeChoice> choices = {
        {"light", "🌞", "globalTools.themeLight"},
        {"dark", "🌙", "globalTools.themeDark"},
        {"high-contrast", "⬜", "globalTools.themeHighContrast"},
        {"blue", "🔵", "globalTools.themeBlue"},
        {"tech-light-blue", "🔷", "globalTools.themeTechLightBlue"},
        {"tech-dark-blue", "🔵", "globalTools.themeTechDarkBlue"},
        {"blue-light", "💎", "globalTools.themeBlueLight"},
        {"blue-dark", "🌌", "globalTools.themeBlueDark"},
        {"green-tech", "💚", "globalTools.themeGreenTech"},
        {"orange-warm", "🔥", "globalTools.themeOrangeWarm"},
        {"enterprise", "🏢", "globalTools.themeEnterprise"},
    };
    return choices;
}

const std::vector<GlobalTools::LanguageChoice> &GlobalTools::languageChoices()
{
    // Codes must be spelled as the catalogue's getLocale returns them, or no entry gets the tick.
    // Each also completes a message key: en-US is labelled by language.en-US.
    static const std::vector<LanguageChoice> choices = {{"zh-CN", "🇨🇳"}, {"en-US", "🇺🇸"}};
    return choices;
}

GlobalTools::GlobalTools(ConfigStore &config, ThemeManager *theme, Hooks hooks, QWidget *parent) :
    QWidget(parent),
    m_config(config),
    m_themeManager(theme),
    m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("globalTools"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("headerSearch"));
    m_search->setClearButtonEnabled(true);
    m_search->setFixedWidth(180);
    row->addWidget(m_search);
    m_fullScreen = headerButton(this, QStringLiteral("fullScreenButton"));
    m_language = dropDownButton(this, QStringLiteral("languageButton"));
    m_theme = dropDownButton(this, QStringLiteral("themeButton"));
    m_dataCenter = headerButton(this, QStringLiteral("dataCenterButton"));
    m_settings = headerButton(this, QStringLiteral("settingsButton"));
    for (QToolButton *button : {m_fullScreen, m_language, m_theme, m_dataCenter, m_settings})
        row->addWidget(button);

    connect(m_fullScreen, &QToolButton::clicked, this, &GlobalTools::toggleFullScreen);
    connect(m_dataCenter, &QToolButton::clicked, this, [this] {
        if (m_hooks.navigate)
            m_hooks.navigate(QStringLiteral("/system"));
    });
    // Reads the hook when clicked, so a handler set later through setSettingsHandler works without
    // a new connection.
    connect(m_settings, &QToolButton::clicked, this, [this] {
        if (m_hooks.openSettings)
            m_hooks.openSettings();
    });
    m_settings->setEnabled(bool(m_hooks.openSettings));
    // The language is kept in the ui section, so signals for other single sections are ignored.
    connect(&m_config, &ConfigStore::configChanged, this, [this](const QString &section) {
        if (section == QLatin1String("ui") || section == QLatin1String("all"))
            followConfiguredLanguage();
    });
    connect(&MessageCatalog::instance(), &MessageCatalog::localeChanged, this, &GlobalTools::retranslate);
    if (m_themeManager)
        connect(m_themeManager, &ThemeManager::themeChanged, this, &GlobalTools::fillThemeMenu);
    m_theme->setEnabled(m_themeManager != nullptr);
    // Comes last because it writes to every button and fills both menus, which must exist by now.
    retranslate();
}

void GlobalTools::setSettingsHandler(std::function<void()> openSettings)
{
    m_hooks.openSettings = std::move(openSettings);
    // The enabled state follows the handler: passing an empty function disables the button again.
    m_settings->setEnabled(bool(m_hooks.openSettings));
}

void GlobalTools::chooseLanguage(const QString &locale)
{
    // The configuration watcher switches the interface.
    m_config.updateUIConfig({{QStringLiteral("language"), locale}});
}

void GlobalTools::followConfiguredLanguage()
{
    const QString configured = m_config.ui().value(QStringLiteral("language")).toString();
    MessageCatalog &catalog = MessageCatalog::instance();
    // An empty setting leaves the language alone. Comparing the canonical form keeps another
    // spelling of the current locale from setting it again and rebuilding the menus.
    if (!configured.isEmpty() && MessageCatalog::canonicalLocale(configured) != catalog.getLocale())
        catalog.setLocale(configured);
}

void GlobalTools::chooseTheme(const QString &name)
{
    if (!m_themeManager)
        return;
    m_themeManager->setTheme(name);
    // Stores the name the manager reports after the change, not the one asked for, so the
    // configuration holds the theme really in force.
    m_config.updateUIConfig({{QStringLiteral("theme"), m_themeManager->getCurrentThemeName()}});
}

QString GlobalTools::currentThemeName() const
{
    return m_themeManager ? m_themeManager->getCurrentThemeName() : QString();
}

void GlobalTools::toggleFullScreen()
{
    QWidget *top = window();
    if (top->isFullScreen())
        top->showNormal();
    else
        top->showFullScreen();
}

void GlobalTools::showEvent(QShowEvent *event)
{
    // The constructor only connects to later changes, so a language already configured is applied
    // here, when the widget is shown.
    followConfiguredLanguage();
    QWidget::showEvent(event);
}

void GlobalTools::fillLanguageMenu()
{
    QMenu *menu = m_language->menu();
    // Refilling starts from nothing; otherwise each language change would add the entries again.
    menu->clear();
    const QString current = MessageCatalog::instance().getLocale();
    for (const LanguageChoice &choice : languageChoices()) {
        const QString locale = QString::fromLatin1(choice.locale);
        QAction *action = menu->addAction(QString::fromUtf8(choice.flag) + u' '
                                              + msg(QStringLiteral("language.") + locale),
                                          this, [this, locale] { chooseLanguage(locale); });
        action->setCheckable(true);
        action->setChecked(locale == current);
        if (locale == current)
            m_language->setText(QString::fromUtf8(choice.flag) + u' ' + msg(QStringLiteral("language.") + locale));
    }
}

void GlobalTools::fillThemeMenu()
{
    QMenu *menu = m_theme->menu();
    menu->clear();
    const QString current = currentThemeName();
    // Stays when no listed theme is current, for instance without a manager, when the current name
    // is empty.
    m_theme->setText(QStringLiteral("🎨"));
    for (const ThemeChoice &choice : themeChoices()) {
        const QString name = QString::fromLatin1(choice.name);
        QAction *action = menu->addAction(QString::fromUtf8(choice.icon) + u' '
                                              + msg(QString::fromLatin1(choice.labelKey)),
                                          this, [this, name] { chooseTheme(name); });
        action->setObjectName(name);
        action->setCheckable(true);
        action->setChecked(name == current);
        if (name == current)
            m_theme->setText(QString::fromUtf8(choice.icon));
    }
}

void GlobalTools::retranslate()
{
    m_search->setPlaceholderText(msg(QStringLiteral("globalTools.search")));
    m_fullScreen->setText(QStringLiteral("⤢"));
    m_fullScreen->setToolTip(msg(QStringLiteral("globalTools.fullscreen")));
    m_language->setToolTip(msg(QStringLiteral("globalTools.language")));
    m_theme->setToolTip(msg(QStringLiteral("globalTools.theme")));
    m_dataCenter->setText(msg(QStringLiteral("globalTools.dataCenter")));
    m_settings->setText(QStringLiteral("⚙"));
    m_settings->setToolTip(msg(QStringLiteral("globalTools.settings")));
    // Menu labels are translated when the entries are made, so a new language needs both menus
    // rebuilt.
    fillLanguageMenu();
    fillThemeMenu();
}

} // namespace velmora
