#include "editor/tools/panels/group_edit_bar.h"

#include "core/page/base_page.h"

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
        if (m_page && m_page->groupEditModeActive())
            m_page->exitGroupEditMode();
        refresh();
    });
    refresh();
}

void GroupEditBar::setPage(BasePage *page)
{
    m_page = page;
    refresh();
}

void GroupEditBar::refresh()
{
    const bool active = m_page && m_page->groupEditModeActive();
    if (active) {
        const auto group = m_page->groupManager().getGroup(m_page->groupEditModeGroupId());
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
