/*
 * Shows the configured shortcuts as a two-column tree grouped by category, and lets the user
 * rebind or reset them. Activating a row calls startRecording; from then on the event filter on
 * the table turns key presses into a key name and modifiers, and record checks them for a conflict
 * before storing them. m_recordingId ties this together: while it is not empty, keys are captured
 * and fill shows a prompt in that row. Every fill rebuilds the whole tree, so item pointers must
 * not be kept across one; rows are found again by id.
 */
#include "editor/settings/shortcuts_settings_tab.h"

#include "core/i18n/message_catalog.h"
#include "editor/settings/settings_services.h"
#include "editor/settings/shortcut_text.h"
#include "editor/settings/translated_texts.h"
#include "editor/tools/keyboard/keyboard_service.h"
#include "stores/config_store.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace velmora {
namespace {
// Only shortcut rows carry an id under this role. Category rows have none, which is how the
// handlers below tell the two apart.
constexpr int kIdRole = Qt::UserRole;
}

// Each entry serves twice: as the message key of the group heading and as the value compared with
// a shortcut's "category". Changing one here without the stored category empties that group.
const QStringList ShortcutsSettingsTab::SHORTCUT_CATEGORIES = {QStringLiteral("settings.shortcutsSelection"),
                                                               QStringLiteral("settings.shortcutsEdit"),
                                                               QStringLiteral("settings.shortcutsMove"),
                                                               QStringLiteral("settings.shortcutsLayer"),
                                                               QStringLiteral("settings.shortcutsPreview")};

ShortcutsSettingsTab::ShortcutsSettingsTab(SettingsServices &services, QWidget *parent) :
    QWidget(parent),
    m_services(services),
    m_table(new QTreeWidget(this)),
    m_problem(new QLabel(this)),
    m_reset(new QPushButton(this))
{
    auto *layout = new QVBoxLayout(this);
    auto *hint = new QLabel(this);
    hint->setWordWrap(true);
    auto *texts = new TranslatedTexts(this);
    texts->label(hint, QStringLiteral("settings.shortcutsHint"));
    layout->addWidget(hint);

    m_table->setColumnCount(2);
    m_table->setRootIsDecorated(false);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_table->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_table->header()->setStretchLastSection(false);
    // The filter sees the table's keys before the table does, so recording can take Enter or the
    // arrows, which would otherwise activate or move between rows.
    m_table->installEventFilter(this);
    layout->addWidget(m_table, 1);
    // The id is copied out first because startRecording refills the table, which deletes the item
    // passed in. Category rows give an empty id and are ignored.
    connect(m_table, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) {
        if (const QString id = item->data(0, kIdRole).toString(); !id.isEmpty())
            startRecording(id);
    });
    connect(m_table, &QTreeWidget::currentItemChanged, this, [this] {
        m_reset->setEnabled(m_table->currentItem() && !m_table->currentItem()->data(0, kIdRole).isNull());
    });

    m_problem->setObjectName(QStringLiteral("shortcutProblem"));
    m_problem->setStyleSheet(QStringLiteral("color: #d03050;"));
    layout->addWidget(m_problem);

    auto *buttons = new QHBoxLayout;
    auto *resetAllButton = new QPushButton(this);
    m_reset->setObjectName(QStringLiteral("resetShortcut"));
    m_reset->setEnabled(false);
    resetAllButton->setObjectName(QStringLiteral("resetAllShortcuts"));
    texts->button(m_reset, QStringLiteral("settings.shortcutReset"));
    texts->button(resetAllButton, QStringLiteral("settings.shortcutResetAll"));
    connect(m_reset, &QPushButton::clicked, this, &ShortcutsSettingsTab::resetSelected);
    connect(resetAllButton, &QPushButton::clicked, this, &ShortcutsSettingsTab::resetAll);
    buttons->addStretch();
    buttons->addWidget(m_reset);
    buttons->addWidget(resetAllButton);
    layout->addLayout(buttons);

    // add runs its function at once, so this is also the first fill. The table must be set up by
    // this point.
    texts->add([this] { fill(); });
    connect(&m_services.config, &ConfigStore::configChanged, this, [this](const QString &section) {
        if (section == QLatin1String("shortcuts") || section == QLatin1String("all"))
            fill();
    });
}

void ShortcutsSettingsTab::fill()
{
    // clear() deletes the items, so the current row is remembered by its id and made current again
    // when the new row with that id is built.
    const QString current = m_table->currentItem() ? m_table->currentItem()->data(0, kIdRole).toString() : QString();
    m_table->clear();
    m_table->setHeaderLabels(
        {msg(QStringLiteral("settings.shortcutAction")), msg(QStringLiteral("settings.shortcutKeys"))});
    const QJsonArray shortcuts = m_services.config.getAllShortcuts();
    for (const QString &category : SHORTCUT_CATEGORIES) {
        auto *group = new QTreeWidgetItem(m_table, {msg(category)});
        group->setFirstColumnSpanned(true);
        // Without the selectable flag a heading cannot be selected like a shortcut row.
        group->setFlags(Qt::ItemIsEnabled);
        QFont bold = group->font(0);
        bold.setBold(true);
        group->setFont(0, bold);
        for (const QJsonValue &value : shortcuts) {
            const QJsonObject shortcut = value.toObject();
            // A shortcut whose category is not in SHORTCUT_CATEGORIES matches no pass of the outer
            // loop and is not listed.
            if (shortcut.value(QStringLiteral("category")).toString() != category)
                continue;
            const QString id = shortcut.value(QStringLiteral("id")).toString();
            auto *row = new QTreeWidgetItem(
                group, {msg(shortcut.value(QStringLiteral("name")).toString()),
                        id == m_recordingId ? msg(QStringLiteral("settings.shortcutPressKeys"))
                                            : formatShortcut(shortcut.value(QStringLiteral("key")).toString(),
                                                             shortcut.value(QStringLiteral("modifiers")).toObject())});
            row->setData(0, kIdRole, id);
            if (id == current)
                m_table->setCurrentItem(row);
        }
    }
    // New items start collapsed, and the top level has no expand arrows because root decoration is
    // off, so the groups are opened here.
    m_table->expandAll();
}

// Searches the rows below each heading. Returns null for an id that is not listed; the pointer is
// good only until the next fill.
QTreeWidgetItem *ShortcutsSettingsTab::rowOf(const QString &id) const
{
    for (int g = 0; g < m_table->topLevelItemCount(); ++g) {
        QTreeWidgetItem *group = m_table->topLevelItem(g);
        for (int r = 0; r < group->childCount(); ++r) {
            if (group->child(r)->data(0, kIdRole).toString() == id)
                return group->child(r);
        }
    }
    return nullptr;
}

void ShortcutsSettingsTab::startRecording(const QString &id)
{
    // Set before fill, which compares each id with it to decide which row shows the prompt.
    // Starting on another row simply moves the recording there.
    m_recordingId = id;
    m_problem->clear();
    fill();
    if (QTreeWidgetItem *row = rowOf(id))
        m_table->setCurrentItem(row);
    // The filter watches the table alone, so the table needs the focus for the keys to arrive.
    m_table->setFocus();
}

void ShortcutsSettingsTab::stopRecording()
{
    // Cleared before fill so the row shows its keys again. The problem text is left alone, so a
    // save error from record stays visible after the recording ends.
    m_recordingId.clear();
    fill();
}

// The result says whether the recording is over, not whether the keys were saved: an id the store
// no longer knows and a failed save both return true, and only a conflict returns false.
bool ShortcutsSettingsTab::record(const QString &key, const QJsonObject &modifiers)
{
    const std::optional<QJsonObject> recorded = m_services.config.getShortcut(m_recordingId);
    if (!recorded)
        return true;
    const QString context = recorded->value(QStringLiteral("context")).toString();
    if (const auto other = m_services.config.findShortcutConflict(key, modifiers, context, m_recordingId)) {
        // With "c" and ctrl held, {keys} becomes "Ctrl+C" and {action} the translated name of the
        // shortcut already using it.
        m_problem->setText(
            msg(QStringLiteral("settings.shortcutConflict"))
                .replace(QStringLiteral("{keys}"), formatShortcut(key, modifiers))
                .replace(QStringLiteral("{action}"), msg(other->value(QStringLiteral("name")).toString())));
        return false;
    }
    const Status saved = m_services.config.updateShortcut(m_recordingId, {{QStringLiteral("key"), key},
                                                                          {QStringLiteral("modifiers"), modifiers}});
    // A successful save also clears the message of an earlier refused attempt.
    m_problem->setText(saved ? QString() : saved.error());
    return true;
}

bool ShortcutsSettingsTab::eventFilter(QObject *watched, QEvent *event)
{
    const bool keyEvent = event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride;
    if (watched != m_table || m_recordingId.isEmpty() || !keyEvent)
        return QWidget::eventFilter(watched, event);
    // While recording, every key is the combination: none may reach the dialog's buttons.
    event->accept();
    // Qt sends ShortcutOverride ahead of the key press. Accepting it keeps the combination from
    // triggering a shortcut and lets it arrive as a KeyPress, which is the event recorded below.
    if (event->type() == QEvent::ShortcutOverride)
        return true;
    const auto &key = static_cast<const QKeyEvent &>(*event);
    const QString name = KeyboardService::keyName(key);
    if (name.isEmpty())
        return true; // a modifier alone: wait for the key it modifies
    // Only Escape without modifiers cancels. Shift+Escape, for example, goes on to be recorded as
    // a combination.
    if (name == QLatin1String("escape") && key.modifiers() == Qt::NoModifier) {
        m_problem->clear();
        stopRecording();
        return true;
    }
    const KeyModifiers held = KeyModifiers::fromQt(key.modifiers());
    // All four flags are written, the false ones too, so the stored object states each modifier
    // outright.
    const QJsonObject modifiers{{QStringLiteral("ctrl"), held.ctrl},
                                {QStringLiteral("shift"), held.shift},
                                {QStringLiteral("alt"), held.alt},
                                {QStringLiteral("meta"), held.meta}};
    // After a conflict m_recordingId stays set, so the next combination pressed is tried for the
    // same shortcut.
    if (record(name, modifiers))
        stopRecording();
    return true;
}

void ShortcutsSettingsTab::resetSelected()
{
    if (!m_table->currentItem())
        return;
    const QString id = m_table->currentItem()->data(0, kIdRole).toString();
    // A category row has no id, so nothing is reset for it. The table is not refilled here; that
    // is left to the configChanged handler.
    if (!id.isEmpty())
        m_services.config.resetShortcut(id);
}

void ShortcutsSettingsTab::resetAll()
{
    // Nothing is reset until the answer arrives as accepted. The prompts pointer defaults to null
    // in SettingsServices and must have been set before this runs.
    m_services.prompts->confirm(msg(QStringLiteral("settings.shortcutResetAllConfirm")), [this](bool accepted) {
        if (accepted)
            m_services.config.resetAllShortcuts();
    });
}

} // namespace velmora
