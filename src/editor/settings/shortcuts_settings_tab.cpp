#include "editor/settings/shortcuts_settings_tab.h"

#include "editor/settings/shortcut_text.h"
#include "editor/settings/translated_texts.h"
#include "stores/default_shortcuts.h"
#include "core/i18n/message_catalog.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace velmora {

const QStringList ShortcutsSettingsTab::SHORTCUT_CATEGORIES = {QStringLiteral("settings.shortcutsSelection"),
                                                               QStringLiteral("settings.shortcutsEdit"),
                                                               QStringLiteral("settings.shortcutsMove"),
                                                               QStringLiteral("settings.shortcutsLayer"),
                                                               QStringLiteral("settings.shortcutsPreview")};

ShortcutsSettingsTab::ShortcutsSettingsTab(QWidget *parent) : QWidget(parent), m_table(new QTreeWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    auto *hint = new QLabel(this);
    auto *texts = new TranslatedTexts(this);
    texts->label(hint, QStringLiteral("settings.shortcutsReadOnly"));
    layout->addWidget(hint);

    m_table->setColumnCount(2);
    m_table->setRootIsDecorated(false);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_table->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_table->header()->setStretchLastSection(false);
    layout->addWidget(m_table, 1);
    texts->add([this] { fill(); });
}

void ShortcutsSettingsTab::fill()
{
    m_table->clear();
    m_table->setHeaderLabels(
        {msg(QStringLiteral("settings.shortcutAction")), msg(QStringLiteral("settings.shortcutKeys"))});
    const QJsonArray shortcuts = defaultShortcuts();
    for (const QString &category : SHORTCUT_CATEGORIES) {
        auto *group = new QTreeWidgetItem(m_table, {msg(category)});
        group->setFirstColumnSpanned(true);
        QFont bold = group->font(0);
        bold.setBold(true);
        group->setFont(0, bold);
        for (const QJsonValue &value : shortcuts) {
            const QJsonObject shortcut = value.toObject();
            if (shortcut.value(QStringLiteral("category")).toString() != category)
                continue;
            new QTreeWidgetItem(group, {msg(shortcut.value(QStringLiteral("name")).toString()),
                                        formatShortcut(shortcut.value(QStringLiteral("key")).toString(),
                                                       shortcut.value(QStringLiteral("modifiers")).toObject())});
        }
    }
    m_table->expandAll();
}

} // namespace velmora
