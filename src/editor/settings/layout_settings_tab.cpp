/*
 * Lets the user edit five panel widths together and stores them when the dialog is confirmed.
 * m_initial holds the widths last loaded or saved; comparing it with entered() tells whether the
 * user has changed anything, which decides both if a confirm saves and if an outside change may
 * refresh the editors. The confirm arrives as a bus event, and m_refused carries the outcome back
 * to the dialog. A reset takes another path and writes at once after a question.
 */
#include "editor/settings/layout_settings_tab.h"

#include "core/graphics/editor_events.h"
#include "editor/settings/translated_texts.h"
#include "stores/config_store.h"
#include "core/i18n/message_catalog.h"

#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace velmora {
namespace {

// The editors take 0 to 4000 regardless of the limits entered, so a width that breaks a rule can
// be typed and is answered with a message on confirm instead of being altered silently.
constexpr int MAX_ENTERED_WIDTH = 4000;

} // namespace

LayoutSettingsTab::LayoutSettingsTab(const SettingsServices &services, QWidget *parent) :
    QWidget(parent),
    m_services(services),
    m_left(new QSpinBox(this)),
    m_right(new QSpinBox(this)),
    m_min(new QSpinBox(this)),
    m_max(new QSpinBox(this)),
    m_collapsed(new QSpinBox(this)),
    m_initial(LayoutSettings::fromUi(services.config.ui()))
{
    auto *texts = new TranslatedTexts(this);
    auto *outer = new QVBoxLayout(this);
    auto *hint = new QLabel(this);
    hint->setWordWrap(true);
    texts->label(hint, QStringLiteral("settings.layoutHint"));
    outer->addWidget(hint);

    auto *form = new QFormLayout;
    outer->addLayout(form);
    const std::pair<QSpinBox *, const char *> rows[] = {
        {m_left, "settings.leftPanelDefaultWidth"},
        {m_right, "settings.rightPanelDefaultWidth"},
        {m_min, "settings.minWidth"},
        {m_max, "settings.maxWidth"},
        {m_collapsed, "settings.collapsedWidth"},
    };
    for (const auto &[spin, key] : rows) {
        // Needed before setEntered() below: a spin box starts with the range 0 to 99 and would cut
        // 220 down to 99.
        spin->setRange(0, MAX_ENTERED_WIDTH);
        spin->setSuffix(QStringLiteral(" px"));
        texts->addRow(form, QString::fromLatin1(key), spin);
    }

    auto *reset = new QPushButton(this);
    reset->setObjectName(QStringLiteral("resetLayout"));
    texts->button(reset, QStringLiteral("settings.resetLayout"));
    connect(reset, &QPushButton::clicked, this, &LayoutSettingsTab::resetLayout);
    outer->addWidget(reset, 0, Qt::AlignLeft);
    outer->addStretch(1);

    setEntered(m_initial);
    m_confirmSubscription = EventSubscription(services.bus, EditorCommands::SETTINGS_CONFIRM, [this](const QVariant &) {
        // Cleared even when the tab is hidden. Otherwise a refusal from an earlier confirm would
        // remain set after the user moved to another tab, and the dialog would not close.
        m_refused = false;
        if (isVisible())
            applyOnConfirm();
    });
    connect(&services.config, &ConfigStore::configChanged, this, &LayoutSettingsTab::reloadFromConfig);
}

LayoutSettings LayoutSettingsTab::entered() const
{
    // The order must follow the field declarations in LayoutSettings. All five are int, so the
    // compiler would not notice two of them swapped.
    return {m_left->value(), m_right->value(), m_min->value(), m_max->value(), m_collapsed->value()};
}

void LayoutSettingsTab::setEntered(const LayoutSettings &settings)
{
    // Changes the editors but not m_initial, so values set through here alone count as edits by
    // the user.
    m_left->setValue(settings.leftPanelDefaultWidth);
    m_right->setValue(settings.rightPanelDefaultWidth);
    m_min->setValue(settings.minWidth);
    m_max->setValue(settings.maxWidth);
    m_collapsed->setValue(settings.collapsedWidth);
}

void LayoutSettingsTab::applyOnConfirm()
{
    m_refused = false;
    const LayoutSettings settings = entered();
    // Unchanged widths end the confirm quietly, with no write, event or notice.
    if (settings == m_initial)
        return;
    const QString broken = settings.firstBrokenRule();
    if (!broken.isEmpty()) {
        m_refused = true;
        m_services.prompts->showError(msg(broken));
        return;
    }
    const Status saved = m_services.config.updateUIConfig(settings.toUiMembers());
    if (!saved) {
        m_services.prompts->showError(msg(QStringLiteral("settings.layoutSaveFailed")) + QStringLiteral(": ")
                                      + saved.error());
        return;
    }
    // Moved on only after a successful save; after a failed one the entered widths still count as
    // changed.
    m_initial = settings;
    m_services.bus.emitEvent(EditorCommands::LAYOUT_CONFIG_CHANGED, settings.toRecord());
    m_services.prompts->showSuccess(msg(QStringLiteral("settings.layoutSaveSuccess")));
}

void LayoutSettingsTab::resetLayout()
{
    m_services.prompts->confirm(msg(QStringLiteral("settings.confirmResetLayout")), [this](bool accepted) {
        if (!accepted)
            return;
        const LayoutSettings defaults;
        setEntered(defaults);
        // Set before the store is written, so a configChanged arriving during the update finds the
        // editors untouched and may reload them.
        m_initial = defaults;
        QJsonObject members = defaults.toUiMembers();
        // The collapsed flags are not part of LayoutSettings, so toUiMembers() leaves them out and
        // they are added here to expand both panels.
        members.insert(QStringLiteral("leftPanelCollapsed"), false);
        members.insert(QStringLiteral("rightPanelCollapsed"), false);
        const Status saved = m_services.config.updateUIConfig(members);
        // Sent whatever the save returned; `saved` decides just which message follows.
        m_services.bus.emitEvent(EditorCommands::RESET_PANEL_LAYOUT);
        if (saved)
            m_services.prompts->showSuccess(msg(QStringLiteral("settings.layoutResetSuccess")));
        else
            m_services.prompts->showError(msg(QStringLiteral("settings.layoutSaveFailed")) + QStringLiteral(": ")
                                          + saved.error());
    });
}

void LayoutSettingsTab::reloadFromConfig(const QString &section)
{
    // Example: with 220 loaded and 250 typed, a stored change to 280 leaves 250 in the editor; had
    // 220 been left alone, 280 would appear.
    if (section != QLatin1String("ui") && section != QLatin1String("all"))
        return;
    // Values the user is editing stay; untouched ones follow the stored widths.
    if (entered() == m_initial)
        reload();
}

void LayoutSettingsTab::reload()
{
    // The baseline and the editors are set from the same values, so the tab counts as unedited
    // afterwards.
    m_initial = LayoutSettings::fromUi(m_services.config.ui());
    setEntered(m_initial);
}

} // namespace velmora
