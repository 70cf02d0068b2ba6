/*
 * Shows the name of the group being edited beside a button that leaves the mode, and hides itself
 * at other times. setPage ties the bar to one edit state, whose mode signal then calls refresh.
 */
#include "editor/tools/panels/group_edit_bar.h"

#include "core/page/base_page.h"
#include "stores/page_edit_state.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace velmora {

GroupEditBar::GroupEditBar(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    m_label = new QLabel(this);
    auto *exit = new QPushButton(QStringLiteral("Exit group editing"), this);
    layout->addWidget(m_label, 1);
    layout->addWidget(exit);
    connect(exit, &QPushButton::clicked, this, [this] {
        if (m_edit && m_edit->groupEditModeActive())
            m_edit->exitGroupEditMode();
        refresh();
    });
    refresh();
}

void GroupEditBar::setPage(PageEditState *edit)
{
    // Without this, the previous page's signal would go on refreshing the bar.
    disconnect(m_modeChanged);
    m_edit = edit;
    if (edit)
        m_modeChanged = connect(edit, &PageEditState::groupEditModeChanged, this, &GroupEditBar::refresh);
    refresh();
}

void GroupEditBar::refresh()
{
    const bool active = m_edit && m_edit->groupEditModeActive();
    // The label changes only while the mode is active, so text() still returns the last group's
    // text after the bar is hidden.
    if (active) {
        const auto group = m_edit->page().groupManager().getGroup(m_edit->groupEditModeGroupId());
        const QString name = group ? group->value(QStringLiteral("name")).toString() : QString();
        m_label->setText(QStringLiteral("Editing group: %1").arg(name));
    }
    setVisible(active);
}

QString GroupEditBar::text() const
{
    return m_label->text();
}

} // namespace velmora
