/*
 * Shows the configuration as text to copy, imports pasted text, and lists the interface settings
 * that differ from their defaults, with a button to reset them. ConfigTransfer does the exporting,
 * importing, comparing and resetting, while the tab passes on the input and reports the outcome.
 * refresh() rebuilds the export text and the list together, whenever the store reports a change.
 * Messages go through showMessage(), which uses the clock service to clear the line after a while.
 */
#include "editor/settings/config_settings_tab.h"

#include "editor/settings/translated_texts.h"
#include "stores/config_store.h"
#include "core/i18n/message_catalog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {
namespace {

QPushButton *button(QWidget *parent, TranslatedTexts *texts, const char *name, const char *key)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    texts->button(b, QString::fromLatin1(key));
    return b;
}

QLabel *heading(QWidget *parent, TranslatedTexts *texts, const char *key)
{
    auto *label = new QLabel(parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    texts->label(label, QString::fromLatin1(key));
    return label;
}

// Arrays, objects, null and a missing member all come out as "null"; only booleans, numbers and
// strings get a text of their own.
QString valueText(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.isDouble())
        return QString::number(value.toDouble());
    if (value.isString())
        return value.toString();
    return QStringLiteral("null");
}

} // namespace

ConfigSettingsTab::ConfigSettingsTab(const SettingsServices &services, QWidget *parent) :
    QWidget(parent),
    m_services(services),
    m_transfer(services.config, services.bus),
    m_export(new QPlainTextEdit(this)),
    m_import(new QPlainTextEdit(this)),
    m_message(new QLabel(this)),
    m_differences(new QLabel(this))
{
    auto *texts = new TranslatedTexts(this);
    auto *layout = new QVBoxLayout(this);

    auto *exportRow = new QHBoxLayout;
    exportRow->addWidget(heading(this, texts, "settings.exportConfig"), 1);
    QPushButton *copy = button(this, texts, "copyConfig", "settings.copyConfig");
    connect(copy, &QPushButton::clicked, this, &ConfigSettingsTab::copyExport);
    exportRow->addWidget(copy);
    layout->addLayout(exportRow);
    m_export->setReadOnly(true);
    m_export->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(m_export, 2);

    auto *importRow = new QHBoxLayout;
    importRow->addWidget(heading(this, texts, "settings.importConfig"), 1);
    QPushButton *apply = button(this, texts, "importConfig", "settings.applyImport");
    connect(apply, &QPushButton::clicked, this, &ConfigSettingsTab::importPasted);
    importRow->addWidget(apply);
    layout->addLayout(importRow);
    texts->add([this] { m_import->setPlaceholderText(msg(QStringLiteral("settings.importPlaceholder"))); });
    layout->addWidget(m_import, 1);
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_message);

    auto *differencesRow = new QHBoxLayout;
    differencesRow->addWidget(heading(this, texts, "settings.changedMembers"), 1);
    QPushButton *reset = button(this, texts, "resetUiConfig", "settings.resetUiConfig");
    connect(reset, &QPushButton::clicked, this, &ConfigSettingsTab::resetUi);
    differencesRow->addWidget(reset);
    layout->addLayout(differencesRow);
    m_differences->setWordWrap(true);
    layout->addWidget(m_differences);

    // Registered with the texts because the list of differences contains translated words, which
    // have to follow the language even when no setting changes.
    texts->add([this] { refresh(); });
    connect(&services.config, &ConfigStore::configChanged, this, &ConfigSettingsTab::refresh);
}

ConfigSettingsTab::~ConfigSettingsTab()
{
    // Zero means that no message is waiting to be cleared. A pending callback uses members of this
    // tab, so it is cancelled before they are gone.
    if (m_messageTimer)
        m_services.clock->cancel(m_messageTimer);
}

void ConfigSettingsTab::copyExport()
{
    // Exported afresh, not read from the box, so the copy does not depend on when the box was last
    // filled.
    QGuiApplication::clipboard()->setText(m_transfer.exportText());
    showMessage(msg(QStringLiteral("settings.configCopied")), false);
}

void ConfigSettingsTab::importPasted()
{
    const QString text = m_import->toPlainText().trimmed();
    // Blank input gets a hint of its own and never reaches the importer. The pasted text stays in
    // the box whatever the outcome, so it can be corrected and applied again.
    if (text.isEmpty()) {
        showMessage(msg(QStringLiteral("settings.pasteConfigFirst")), true);
        return;
    }
    const Status imported = m_transfer.importText(text);
    if (imported)
        showMessage(msg(QStringLiteral("settings.importSuccess")), false);
    else
        showMessage(msg(QStringLiteral("settings.importFailed")) + QStringLiteral(": ") + imported.error(), true);
}

void ConfigSettingsTab::resetUi()
{
    // The answer comes through a callback, so code that relies on the reset belongs inside it and
    // not after this call. Declining changes nothing, and a message appears only on failure.
    m_services.prompts->confirm(msg(QStringLiteral("settings.confirmResetSettings")), [this](bool accepted) {
        if (!accepted)
            return;
        const Status stored = m_transfer.resetUi();
        if (!stored)
            showMessage(stored.error(), true);
    });
}

void ConfigSettingsTab::showMessage(const QString &text, bool error)
{
    m_message->setText(text);
    m_message->setStyleSheet(error ? QStringLiteral("color: #F44336;") : QStringLiteral("color: #4CAF50;"));
    // Only the latest message's timer may clear the line.
    if (m_messageTimer)
        m_services.clock->cancel(m_messageTimer);
    m_messageTimer = m_services.clock->schedule(MESSAGE_DURATION_MS, this, [this] {
        // Set to 0 as soon as the timer fires, so that neither the next message nor the destructor
        // cancels one that is already done.
        m_messageTimer = 0;
        m_message->clear();
    });
}

void ConfigSettingsTab::refresh()
{
    m_export->setPlainText(m_transfer.exportText());
    const QStringList differing = m_transfer.differingUiMembers();
    // The export text above is already up to date at this point; the early return skips only the
    // list.
    if (differing.isEmpty()) {
        m_differences->setText(msg(QStringLiteral("settings.noChangedMembers")));
        return;
    }
    const QJsonObject ui = m_services.config.ui();
    const QJsonObject defaults = ConfigTransfer::uiDefaults();
    QStringList lines;
    for (const QString &member : differing) {
        const QString defaultText =
            MessageCatalog::instance().translate(QStringLiteral("settings.defaultValue"),
                                                 {{QStringLiteral("value"), valueText(defaults.value(member))}});
        // One arg() call with three values fills the places in a single pass, so a "%2" inside a
        // stored value stays as it is. A member "theme" holding "dark" gives "theme: dark"
        // followed by the translated default in brackets.
        lines.append(QStringLiteral("%1: %2 (%3)").arg(member, valueText(ui.value(member)), defaultText));
    }
    m_differences->setText(lines.join(QLatin1Char('\n')));
}

} // namespace velmora
