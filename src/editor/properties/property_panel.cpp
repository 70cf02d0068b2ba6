#include "editor/properties/property_panel.h"

#include "core/i18n/message_catalog.h"
#include "editor/properties/property_tab_content.h"
#include "stores/page_edit_state.h"

#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace velmora {

namespace {

constexpr PropertyTabKind ALL_KINDS[] = {PropertyTabKind::Style,       PropertyTabKind::Data,
                                         PropertyTabKind::Interaction, PropertyTabKind::Instance,
                                         PropertyTabKind::Canvas,      PropertyTabKind::Timers,
                                         PropertyTabKind::Json};

bool showsGraphic(PropertyTabKind kind)
{
    return kind == PropertyTabKind::Style || kind == PropertyTabKind::Data || kind == PropertyTabKind::Interaction
           || kind == PropertyTabKind::Instance;
}

QString tabTitleKey(PropertyTabKind kind)
{
    switch (kind) {
    case PropertyTabKind::Style:
        return QStringLiteral("propertyPanel.style");
    case PropertyTabKind::Data:
        return QStringLiteral("propertyPanel.data");
    case PropertyTabKind::Interaction:
        return QStringLiteral("propertyPanel.interaction");
    case PropertyTabKind::Instance:
        return QStringLiteral("propertyPanel.instance");
    case PropertyTabKind::Canvas:
        return QStringLiteral("propertyPanel.properties");
    case PropertyTabKind::Timers:
        return QStringLiteral("propertyPanel.timers");
    case PropertyTabKind::Json:
        return QStringLiteral("tabPanel.json");
    }
    return {};
}

} // namespace

PropertyPanel::PropertyPanel(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("propertyPanelTitle"));
    layout->addWidget(m_title);
    m_tabs = new QTabWidget(this);
    layout->addWidget(m_tabs, 1);
    for (const PropertyTabKind kind : ALL_KINDS) {
        auto *slot = new QWidget(m_tabs);
        auto *slotLayout = new QVBoxLayout(slot);
        slotLayout->setContentsMargins(0, 0, 0, 0);
        m_slots[kind] = slot;
        m_tabs->addTab(slot, QString());
    }
    connect(&MessageCatalog::instance(), &MessageCatalog::localeChanged, this, &PropertyPanel::retranslate);
    retranslate();
    refresh();
}

PropertyPanel::~PropertyPanel() = default;

void PropertyPanel::setEditState(PageEditState *state)
{
    disconnect(m_selectionChanged);
    m_state = state;
    if (state)
        m_selectionChanged = connect(state, &PageEditState::selectionChanged, this, &PropertyPanel::refresh);
    for (const auto &[kind, content] : m_contents) {
        if (auto *tab = dynamic_cast<PropertyTabContent *>(content))
            tab->showSelection(state);
    }
    refresh();
}

void PropertyPanel::setTabContent(PropertyTabKind kind, QWidget *content)
{
    if (QWidget *old = tabContent(kind))
        delete old;
    m_contents.erase(kind);
    if (!content)
        return;
    m_slots.at(kind)->layout()->addWidget(content);
    m_contents[kind] = content;
    if (auto *tab = dynamic_cast<PropertyTabContent *>(content))
        tab->showSelection(m_state);
}

QWidget *PropertyPanel::tabContent(PropertyTabKind kind) const
{
    const auto it = m_contents.find(kind);
    return it == m_contents.end() ? nullptr : it->second;
}

QString PropertyPanel::title() const
{
    return m_title->text();
}

QList<PropertyTabKind> PropertyPanel::visibleTabs() const
{
    QList<PropertyTabKind> kinds;
    for (const PropertyTabKind kind : ALL_KINDS) {
        if (m_tabs->isTabVisible(m_tabs->indexOf(m_slots.at(kind))))
            kinds.append(kind);
    }
    return kinds;
}

PropertyTabKind PropertyPanel::currentTab() const
{
    for (const auto &[kind, slot] : m_slots) {
        if (slot == m_tabs->currentWidget())
            return kind;
    }
    return PropertyTabKind::Style;
}

void PropertyPanel::setCurrentTab(PropertyTabKind kind)
{
    m_tabs->setCurrentWidget(m_slots.at(kind));
}

void PropertyPanel::refresh()
{
    const bool graphic = m_state && !m_state->selectedGraphicId().isEmpty();
    const bool wasGraphic = showsGraphic(currentTab());
    for (const PropertyTabKind kind : ALL_KINDS) {
        const bool visible = kind == PropertyTabKind::Instance ? false : showsGraphic(kind) == graphic;
        m_tabs->setTabVisible(m_tabs->indexOf(m_slots.at(kind)), visible);
    }
    if (graphic != wasGraphic)
        setCurrentTab(graphic ? PropertyTabKind::Style : PropertyTabKind::Canvas);
    m_title->setText(msg(graphic ? QStringLiteral("propertyPanel.componentProperties")
                                 : QStringLiteral("propertyPanel.canvasProperties")));
}

void PropertyPanel::retranslate()
{
    for (const auto &[kind, slot] : m_slots)
        m_tabs->setTabText(m_tabs->indexOf(slot), msg(tabTitleKey(kind)));
    refresh();
}

} // namespace velmora
