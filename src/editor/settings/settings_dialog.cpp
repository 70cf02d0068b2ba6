/*
 * Assembles the settings tabs and the reset, cancel and confirm buttons into a modal dialog. The
 * constructor first fills in missing services, then builds the tabs, which are handed the dialog's
 * own m_services. Confirming sends an event on the bus and closes the dialog unless the layout tab
 * refused its values. Theme and language take another route: syncAppearance() applies them as soon
 * as the configuration reports a change, without waiting for the confirm button.
 */
#include "editor/settings/settings_dialog.h"

#include "core/graphics/editor_events.h"
#include "core/graphics/event_bus.h"
#include "editor/settings/canvas_settings_tab.h"
#include "editor/settings/config_settings_tab.h"
#include "editor/settings/interface_settings_tab.h"
#include "editor/settings/layout_settings_tab.h"
#include "editor/settings/message_box_prompts.h"
#include "editor/settings/shortcuts_settings_tab.h"
#include "editor/settings/tools_settings_tab.h"
#include "editor/settings/translated_texts.h"
#include "core/base/qt_clock.h"
#include "stores/config_store.h"
#include "core/i18n/message_catalog.h"
#include "theme/theme_manager.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace velmora {

// Positions here must match the entries in buildTabs(), because currentTabId() and showTab()
// translate between id and tab index through this list.
const QStringList SettingsDialog::TAB_IDS = {QStringLiteral("interface"), QStringLiteral("canvas"),
                                             QStringLiteral("tools"),     QStringLiteral("shortcuts"),
                                             QStringLiteral("layout"),    QStringLiteral("config")};

SettingsDialog::SettingsDialog(SettingsServices services, QWidget *parent) :
    QDialog(parent),
    m_services(std::move(services)),
    m_texts(new TranslatedTexts(this)),
    m_tabs(new QTabWidget(this))
{
    // Has to come before buildTabs(), since the tabs use the prompts from m_services without
    // checking for null. Prompts supplied by the caller are used as they are and not owned.
    if (!m_services.prompts) {
        // A confirmed layout reports success as the dialog closes: that notice
        // goes over the window behind it.
        m_ownPrompts = std::make_unique<MessageBoxPrompts>(this, parent ? parent : this);
        m_services.prompts = m_ownPrompts.get();
    }
    if (!m_services.clock)
        m_services.clock = &QtClock::shared();

    setModal(true);
    resize(720, 560);
    m_texts->add([this] { setWindowTitle(msg(QStringLiteral("settings.title"))); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    buildTabs();

    // The roles let Qt place the buttons in the platform's usual order; the texts are supplied
    // through m_texts below.
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *reset = buttons->addButton(QString(), QDialogButtonBox::ResetRole);
    QPushButton *cancel = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    QPushButton *ok = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
    reset->setObjectName(QStringLiteral("settingsReset"));
    cancel->setObjectName(QStringLiteral("settingsCancel"));
    ok->setObjectName(QStringLiteral("settingsConfirm"));
    ok->setDefault(true);
    m_texts->button(reset, QStringLiteral("settings.reset"));
    m_texts->button(cancel, QStringLiteral("settings.cancel"));
    m_texts->button(ok, QStringLiteral("settings.confirm"));
    connect(reset, &QPushButton::clicked, this, &SettingsDialog::resetAll);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Connected to confirm() and not to accept(), so that refused layout values can keep the
    // dialog open.
    connect(ok, &QPushButton::clicked, this, &SettingsDialog::confirm);
    layout->addWidget(buttons);

    connect(&m_services.config, &ConfigStore::configChanged, this, &SettingsDialog::syncAppearance);
    connect(&m_services.themes, &ThemeManager::themeChanged, this, &SettingsDialog::styleCheckBoxes);
    // The signal reports later theme changes only, so the current theme is applied once by hand.
    styleCheckBoxes();
}

SettingsDialog::~SettingsDialog() = default;

void SettingsDialog::buildTabs()
{
    struct TabEntry
    {
        QWidget *page;
        const char *icon;
        const char *labelKey;
    };
    m_interface = new InterfaceSettingsTab(m_services, m_tabs);
    // The reload is requested before the dialog closes, and reject() is used so that no settings
    // are confirmed on the way out.
    connect(m_interface, &InterfaceSettingsTab::cacheCleared, this, [this] {
        emit reloadRequested();
        reject();
    });
    // Kept in a member because showEvent() reloads this tab and confirm() asks it about a refusal.
    m_layout = new LayoutSettingsTab(m_services, m_tabs);
    const TabEntry entries[] = {
        {m_interface, "🎨", "settings.interface"},
        {new CanvasSettingsTab(m_services.config, m_tabs), "📐", "settings.canvas"},
        {new ToolsSettingsTab(m_services.config, m_tabs), "🔧", "settings.tools"},
        {new ShortcutsSettingsTab(m_services, m_tabs), "⌨️", "settings.shortcutsTab"},
        {m_layout, "📐", "settings.layout"},
        {new ConfigSettingsTab(m_services, m_tabs), "⚙️", "settings.config"},
    };
    for (const TabEntry &entry : entries) {
        const int index = m_tabs->addTab(entry.page, QString());
        const QString label = QString::fromUtf8(entry.icon) + QLatin1Char(' ');
        const QString key = QString::fromLatin1(entry.labelKey);
        // The text is tied to the index taken when the page was added, so inserting or moving tabs
        // later would put labels on the wrong pages.
        m_texts->add([this, index, label, key] { m_tabs->setTabText(index, label + msg(key)); });
    }
    m_tabs->setCurrentIndex(0);
}

void SettingsDialog::showEvent(QShowEvent *event)
{
    // Each opening starts on the interface tab with the stored layout widths.
    if (!event->spontaneous()) {
        // Spontaneous show events come from the window system, for example when a minimised window
        // is restored; skipping them keeps the current tab and unsaved widths.
        m_tabs->setCurrentIndex(0);
        m_layout->reload();
    }
    QDialog::showEvent(event);
}

QString SettingsDialog::currentTabId() const
{
    // value() gives an empty string when the index is outside the list, as with -1 for no current
    // tab.
    return TAB_IDS.value(m_tabs->currentIndex());
}

void SettingsDialog::showTab(const QString &id)
{
    // An unknown id gives -1 and is ignored. Call this after the dialog is shown, because
    // showEvent() goes back to the first tab on opening.
    const int index = TAB_IDS.indexOf(id);
    if (index >= 0 && index < m_tabs->count())
        m_tabs->setCurrentIndex(index);
}

void SettingsDialog::confirm()
{
    // The result is read right after this call, which relies on the bus running the layout tab's
    // handler before emitEvent() returns.
    m_services.bus.emitEvent(EditorCommands::SETTINGS_CONFIRM);
    // Refused layout values stay in the dialog for the user to correct.
    if (!m_layout->refusedLastConfirm())
        accept();
}

void SettingsDialog::resetAll()
{
    m_services.prompts->confirm(msg(QStringLiteral("settings.confirmResetSettings")), [this](bool accepted) {
        // No view is refreshed here; syncAppearance() and the layout tab follow the store's
        // configChanged signal. The dialog stays open.
        if (accepted)
            m_services.config.resetConfig();
    });
}

void SettingsDialog::styleCheckBoxes()
{
    // The application style sheet makes check boxes transparent, which hides
    // the box of an unchecked option; most of this dialog is check boxes.
    const ThemeTokens &t = m_services.themes.getCurrentTheme();
    // Replaces the dialog's whole style sheet, so further rules belong in this string. The three
    // colours are filled in by a single arg() call: %1 border, %2 unchecked background, %3 the
    // checked box and its border.
    setStyleSheet(QStringLiteral("QCheckBox::indicator { width: 14px; height: 14px; border: 1px solid %1;"
                                 " border-radius: 3px; background: %2; }"
                                 " QCheckBox::indicator:checked { background: %3; border-color: %3;"
                                 " image: url(:/velmora/settings/check_mark.svg); }")
                      .arg(t.border, t.surface, t.primary));
}

void SettingsDialog::syncAppearance(const QString &section)
{
    // Theme and language are both stored in `ui`, so changes reported for other single sections
    // are ignored.
    if (section != QLatin1String("ui") && section != QLatin1String("all"))
        return;
    const QJsonObject ui = m_services.config.ui();
    const QString theme = ui.value(QStringLiteral("theme")).toString();
    // An unknown name (say, from an imported configuration) leaves the theme as it is.
    if (m_services.themes.registry().contains(theme) && theme != m_services.themes.getCurrentThemeName())
        m_services.themes.setTheme(theme);
    const QString language = ui.value(QStringLiteral("language")).toString();
    // As with the theme, a language outside the offered list leaves the current one in place.
    if (InterfaceSettingsTab::LANGUAGES.contains(language))
        MessageCatalog::instance().setLocale(language);
}

} // namespace velmora
