/*
 * Shows a page's undo history as a clickable list and sends the clicks back to the page. The rows
 * come from historyRows(), and each carries the history index that a click hands to
 * jumpToHistory(). No button edits the list itself: the history manager's changed signal leads to
 * refresh(), which builds the list anew. setPage() decides which history is followed, and without
 * a page the buttons do nothing.
 */
#include "editor/tools/panels/history_panel.h"

#include "core/page/base_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

HistoryPanel::HistoryPanel(Translate translate, QWidget *parent) :
    QWidget(parent),
    m_translate(orFallback(std::move(translate)))
{
    auto *layout = new QVBoxLayout(this);
    auto *header = new QHBoxLayout;
    m_undoOne =
        headerButton(QStringLiteral("↩"),
                     m_translate(QStringLiteral("canvasFooter.historyUndoOne"), QStringLiteral("Undo One Step")), this);
    m_undoAll = headerButton(QStringLiteral("↩↩"),
                             m_translate(QStringLiteral("canvasFooter.historyUndoAll"), QStringLiteral("Undo All")),
                             this);
    m_clear = headerButton(QStringLiteral("✕"),
                           m_translate(QStringLiteral("canvasFooter.historyClear"), QStringLiteral("Clear History")),
                           this);
    auto *close = headerButton(QStringLiteral("✕"), {}, this);
    header->addWidget(m_undoOne);
    header->addWidget(m_undoAll);
    header->addWidget(m_clear);
    header->addWidget(new QLabel(m_translate(QStringLiteral("canvasFooter.historyPanel"), QStringLiteral("History")),
                                 this),
                      1);
    header->addWidget(close);
    layout->addLayout(header);
    m_list = new QListWidget(this);
    m_empty = new QLabel(m_translate(QStringLiteral("canvasFooter.historyNoRecords"),
                                     QStringLiteral("No history records")),
                         this);
    m_empty->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_empty, 1);

    connect(m_undoOne, &QToolButton::clicked, this, [this] {
        if (m_page)
            m_page->undo();
    });
    // Index -1 is the position before the first entry, the same one the "Current State" row
    // carries, so this undoes every entry in one jump.
    connect(m_undoAll, &QToolButton::clicked, this, [this] {
        if (m_page)
            m_page->jumpToHistory(-1);
    });
    // Clearing goes to the manager directly: it is no edit, so the page stays clean.
    connect(m_clear, &QToolButton::clicked, this, [this] {
        if (m_page)
            m_page->historyManager().clearHistory();
    });
    connect(close, &QToolButton::clicked, this, &HistoryPanel::closeRequested);
    // The index is read from the item before the jump starts, because a changed signal during the
    // jump clears the list and deletes the item.
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        if (m_page)
            m_page->jumpToHistory(item->data(Qt::UserRole).toInt());
    });
    refresh();
}

HistoryPanel::~HistoryPanel()
{
    setPage(nullptr);
}

// The old connection goes first, so two histories never drive the panel at once. The page is held
// as a plain pointer: pass null before the page is destroyed.
void HistoryPanel::setPage(BasePage *page)
{
    disconnect(m_historyChanged);
    m_page = page;
    if (m_page)
        m_historyChanged = connect(&m_page->historyManager(), &HistoryManager::changed, this, [this] { refresh(); });
    refresh();
}

void HistoryPanel::refresh()
{
    const std::vector<HistoryRow> rows = m_page ? historyRows(m_page->historyManager(), m_translate)
                                                : std::vector<HistoryRow>{};
    m_list->clear();
    for (const HistoryRow &row : rows) {
        auto *item = new QListWidgetItem(row.text, m_list);
        item->setData(Qt::UserRole, row.index);
        QFont font = item->font();
        font.setBold(row.current);
        item->setFont(font);
        if (!row.active)
            item->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
    }
    m_list->setVisible(!rows.empty());
    m_empty->setVisible(rows.empty());
    // Undo depends on the cursor, Clear on the rows. After undoing everything the undone entries
    // are still listed, so Clear stays enabled.
    const bool canUndo = m_page && m_page->canUndo();
    m_undoOne->setEnabled(canUndo);
    m_undoAll->setEnabled(canUndo);
    m_clear->setEnabled(!rows.empty());
}

} // namespace velmora
