/*
 * Puts a checkable title button above a form and shows the form while the button is checked. The
 * button's state is the only record of whether the group is open.
 */
#include "editor/properties/property_group.h"

#include <QFormLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

PropertyGroup::PropertyGroup(const QString &name, const QString &title, bool expanded, QWidget *parent) :
    QWidget(parent),
    m_title(new QToolButton(this)),
    m_body(new QWidget(this)),
    m_form(new QFormLayout(m_body))
{
    setObjectName(name);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_title->setObjectName(name + QStringLiteral("Title"));
    m_title->setText(title);
    m_title->setCheckable(true);
    m_title->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_title->setAutoRaise(true);
    m_title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(m_title);
    m_form->setContentsMargins(8, 0, 4, 4);
    m_form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    layout->addWidget(m_body);
    connect(m_title, &QToolButton::toggled, this, &PropertyGroup::setExpanded);
    // Called directly because a group that starts folded leaves the button unchecked, so toggled
    // would not fire and the arrow and body would not be set.
    setExpanded(expanded);
}

void PropertyGroup::addRow(const QString &label, QWidget *field)
{
    m_form->addRow(label, field);
}

void PropertyGroup::addRow(QWidget *field)
{
    m_form->addRow(field);
}

bool PropertyGroup::isExpanded() const
{
    return m_title->isChecked();
}

void PropertyGroup::setExpanded(bool expanded)
{
    // A changed state emits toggled, which calls this method again; the inner call finds the state
    // already set and emits nothing, so it goes no deeper.
    m_title->setChecked(expanded);
    m_title->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    m_body->setVisible(expanded);
}

} // namespace velmora
