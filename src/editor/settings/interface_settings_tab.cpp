/*
 * Builds the form for appearance, visible window parts and auto-save, and runs the clearing of
 * local data. The fields are created by a ConfigFieldBinder from a section and a member name, so
 * there is no load or save code here. Their labels go through TranslatedTexts instead of being set
 * directly. Clearing is the one action with its own flow: ask, call the service, then either show
 * the error or emit cacheCleared(), which the dialog answers by requesting a reload and closing.
 */
#include "editor/settings/interface_settings_tab.h"

#include "document/auto_save_scheduler.h"
#include "editor/settings/config_field_binder.h"
#include "editor/settings/translated_texts.h"
#include "core/i18n/message_catalog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

namespace velmora {

// These are the stored names. The label keys given to comboItems() in the constructor are matched
// by position, so a new theme needs an entry at the same place in both lists.
const QStringList InterfaceSettingsTab::THEMES = {QStringLiteral("light"), QStringLiteral("dark"),
                                                  QStringLiteral("tech-light-blue"), QStringLiteral("tech-dark-blue")};
// SettingsDialog::syncAppearance() also uses this list to decide which stored languages it
// applies.
const QStringList InterfaceSettingsTab::LANGUAGES = {QStringLiteral("zh-CN"), QStringLiteral("en-US")};

InterfaceSettingsTab::InterfaceSettingsTab(const SettingsServices &services, QWidget *parent) :
    QWidget(parent),
    m_services(services),
    m_fields(new ConfigFieldBinder(services.config, this))
{
    // Both helpers are created with this tab as parent, so Qt deletes them together with it.
    auto *texts = new TranslatedTexts(this);
    auto *form = new QFormLayout(this);

    m_theme = m_fields->comboBox(ConfigSection::Ui, QStringLiteral("theme"), THEMES, this);
    texts->comboItems(m_theme,
                      {QStringLiteral("settings.themeLight"), QStringLiteral("settings.themeDark"),
                       QStringLiteral("settings.themeTechLightBlue"), QStringLiteral("settings.themeTechDarkBlue")});
    texts->addRow(form, QStringLiteral("settings.theme"), m_theme);

    m_language = m_fields->comboBox(ConfigSection::Ui, QStringLiteral("language"), LANGUAGES, this);
    texts->comboItems(m_language, {QStringLiteral("settings.languageZhCN"), QStringLiteral("settings.languageEnUS")});
    texts->addRow(form, QStringLiteral("settings.language"), m_language);

    // The rulers belong to the `canvas` section, unlike the neighbouring switches, which are
    // stored in `ui`.
    texts->addRow(form, QStringLiteral("settings.showRulers"),
                  m_fields->checkBox(ConfigSection::Canvas, QStringLiteral("showRulers"), this));
    texts->addRow(form, QStringLiteral("settings.showToolbar"),
                  m_fields->checkBox(ConfigSection::Ui, QStringLiteral("showToolbar"), this));
    texts->addRow(form, QStringLiteral("settings.showPropertyPanel"),
                  m_fields->checkBox(ConfigSection::Ui, QStringLiteral("showPropertyPanel"), this));
    texts->addRow(form, QStringLiteral("settings.showLayerPanel"),
                  m_fields->checkBox(ConfigSection::Ui, QStringLiteral("showLayerPanel"), this));
    texts->addRow(form, QStringLiteral("settings.autoSave"),
                  m_fields->checkBox(ConfigSection::AutoSave, QStringLiteral("enabled"), this));

    // A wider entry range than the stored one, so a number outside it is
    // brought into the range the auto-save uses and shown as stored.
    m_interval =
        m_fields->spinBox(ConfigSection::AutoSave, QStringLiteral("interval"), 1, 99999, this, [](int seconds) {
            return std::clamp(seconds, AutoSaveScheduler::MIN_INTERVAL_S, AutoSaveScheduler::MAX_INTERVAL_S);
        });
    // The unit is a translated word, so the suffix is registered as a text of its own; the space
    // keeps it apart from the number, as in "30 s" if the word is "s".
    texts->add([this] { m_interval->setSuffix(QLatin1Char(' ') + msg(QStringLiteral("settings.seconds"))); });
    texts->addRow(form, QStringLiteral("settings.autoSaveInterval"), m_interval);

    m_clearCache = new QPushButton(this);
    texts->button(m_clearCache, QStringLiteral("settings.clearCache"));
    connect(m_clearCache, &QPushButton::clicked, this, &InterfaceSettingsTab::clearCache);
    // Offered only where the window said how to clear its local data.
    m_clearCache->setEnabled(bool(m_services.clearStorage));
    // The stretch takes up the spare width, which leaves the button at its natural size, and the
    // empty label puts it in the field column.
    auto *clearRow = new QHBoxLayout;
    clearRow->addWidget(m_clearCache);
    clearRow->addStretch(1);
    form->addRow(QString(), clearRow);
}

void InterfaceSettingsTab::clearCache()
{
    // The disabled button does not cover direct calls to this public method, and calling an empty
    // std::function would throw.
    if (!m_services.clearStorage)
        return;
    m_services.prompts->confirm(msg(QStringLiteral("settings.clearCacheConfirm")), [this](bool accepted) {
        if (!accepted)
            return;
        // Runs only after the user has agreed; a failure is shown with its cause and leaves the
        // dialog open, since the signal below is not reached.
        const Status cleared = m_services.clearStorage();
        if (!cleared) {
            m_services.prompts->showError(msg(QStringLiteral("settings.clearCacheFailed")) + QStringLiteral(": ")
                                          + cleared.error());
            return;
        }
        emit cacheCleared();
    });
}

} // namespace velmora
