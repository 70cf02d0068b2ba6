/*
 * Shows the tabs that suit the selection and keeps them in step with the page. refresh() is the
 * central step: it moves the committer to the new target, hands the graphic or page to the
 * built-in tabs and then settles visible tabs and title. Changes of selection, edit state or
 * language, loads and removals go through it, while pageChanged() passes smaller changes only to
 * the view they concern. The style and canvas tabs share m_committer, whose results come back to
 * the error label through showCommitResult().
 */
#include "editor/properties/property_panel.h"

#include "core/i18n/message_catalog.h"
#include "core/page/base_page.h"
#include "editor/properties/canvas_properties_tab.h"
#include "editor/properties/json_view.h"
#include "editor/properties/property_committer.h"
#include "editor/properties/property_tab_content.h"
#include "editor/properties/style_tab.h"
#include "stores/page_edit_state.h"

#include <QLabel>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace velmora {

namespace {

// The order here is the order of the tabs and of visibleTabs(). A kind left out gets no slot, and
// m_slots.at() would throw for it.
constexpr PropertyTabKind ALL_KINDS[] = {PropertyTabKind::Style,       PropertyTabKind::Data,
                                         PropertyTabKind::Interaction, PropertyTabKind::Instance,
                                         PropertyTabKind::Canvas,      PropertyTabKind::Timers,
                                         PropertyTabKind::Json};

// A kind not named here counts as a page tab, shown when no graphic is selected.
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

PropertyPanel::PropertyPanel(Clock &clock, const ConfigTemplateManager &templates, QWidget *parent) :
    QWidget(parent),
    m_committer(new PropertyCommitter(clock, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("propertyPanelTitle"));
    layout->addWidget(m_title);
    m_tabs = new QTabWidget(this);
    layout->addWidget(m_tabs, 1);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("propertyPanelError"));
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: #F44336;"));
    m_error->hide();
    layout->addWidget(m_error);
    // Each kind keeps its slot in the tab widget for good; contents are put into and taken out of
    // the slot, so the tab positions do not move. The titles stay empty until retranslate().
    for (const PropertyTabKind kind : ALL_KINDS) {
        auto *slot = new QWidget(m_tabs);
        auto *slotLayout = new QVBoxLayout(slot);
        slotLayout->setContentsMargins(0, 0, 0, 0);
        m_slots[kind] = slot;
        m_tabs->addTab(slot, QString());
    }
    m_style = new StyleTab(*m_committer, templates, m_slots.at(PropertyTabKind::Style));
    m_slots.at(PropertyTabKind::Style)->layout()->addWidget(m_style);
    m_canvas = new CanvasPropertiesTab(*m_committer, m_slots.at(PropertyTabKind::Canvas));
    m_slots.at(PropertyTabKind::Canvas)->layout()->addWidget(m_canvas);
    m_json = new JsonView(m_slots.at(PropertyTabKind::Json));
    m_slots.at(PropertyTabKind::Json)->layout()->addWidget(m_json);
    connect(m_committer, &PropertyCommitter::committed, this, &PropertyPanel::showCommitResult);
    connect(&MessageCatalog::instance(), &MessageCatalog::localeChanged, this, &PropertyPanel::retranslate);
    // Has to come last, since it runs refresh(), which uses the title, the tabs and all three
    // built-in views.
    retranslate();
}

PropertyPanel::~PropertyPanel()
{
    // What is still staged is written while the panel that reports it is whole.
    disconnect(m_committer, nullptr, this, nullptr);
    // The committer is a child and flushes in its own destructor too, but that runs after the
    // panel's own part is destroyed. This call leaves it nothing to write.
    m_committer->flush();
}

void PropertyPanel::setEditState(PageEditState *state)
{
    // Without this, the former state and page would go on driving the panel.
    disconnect(m_selectionChanged);
    disconnect(m_pageChanged);
    m_state = state;
    if (state) {
        m_selectionChanged = connect(state, &PageEditState::selectionChanged, this, &PropertyPanel::refresh);
        m_pageChanged = connect(&state->page(), &BasePage::changed, this, &PropertyPanel::pageChanged);
    }
    // Contents are held as plain widgets, so the cast finds those that follow the selection; the
    // others are left alone. A null state is passed on too.
    for (const auto &[kind, content] : m_contents) {
        if (auto *tab = dynamic_cast<PropertyTabContent *>(content))
            tab->showSelection(state);
    }
    // Until this call the committer still targets the former page, so edits staged there are
    // written to it and not to the new one.
    refresh();
}

void PropertyPanel::setTabContent(PropertyTabKind kind, QWidget *content)
{
    QWidget *slot = m_slots.at(kind);
    // A scroll area owns its widget, so this deletes the former content as well, and the pointer
    // in m_contents has to go with it. Only direct children are taken: a scroll area inside the
    // content is deleted along with its parent, and listing it too would delete it twice.
    qDeleteAll(slot->findChildren<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly));
    m_contents.erase(kind);
    if (!content)
        return;
    // A tall tab scrolls inside the panel instead of growing the window past the screen.
    auto *scroll = new QScrollArea(slot);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    slot->layout()->addWidget(scroll);
    m_contents[kind] = content;
    // Content added after the edit state was set gets the selection at once instead of waiting for
    // the next setEditState().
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
    BasePage *page = m_state ? &m_state->page() : nullptr;
    const QString selectedId = m_state ? m_state->selectedGraphicId() : QString();
    // An id whose graphic is no longer on the page gives null, and the panel then shows the page
    // as if nothing were selected.
    const GraphicPtr graphic = page && !selectedId.isEmpty() ? page->findGraphicById(selectedId) : nullptr;
    // Staged edits go to the graphic or page they were typed for before the target changes.
    m_committer->setTarget(page, graphic ? selectedId : QString(),
                           graphic ? m_state->selectedGraphicIds() : QStringList());
    m_style->showGraphic(graphic);
    m_canvas->showPage(page);
    m_json->showPage(page);

    const bool showsSelection = graphic != nullptr;
    // With a graphic selected this leaves Style, Data and Interaction; without one, Canvas, Timers
    // and Json. Instance is hidden in both cases.
    const auto visible = [showsSelection](PropertyTabKind kind) {
        return kind != PropertyTabKind::Instance && showsGraphic(kind) == showsSelection;
    };
    // The new default tab becomes current before the others hide: hiding the current tab would
    // pass through its neighbours, and showing the JSON view even for a moment writes the page out.
    for (const PropertyTabKind kind : ALL_KINDS) {
        if (visible(kind))
            m_tabs->setTabVisible(m_tabs->indexOf(m_slots.at(kind)), true);
    }
    // A current tab that still suits the selection is kept, so going from one graphic to another
    // does not throw the user back to Style.
    if (!visible(currentTab()))
        setCurrentTab(showsSelection ? PropertyTabKind::Style : PropertyTabKind::Canvas);
    for (const PropertyTabKind kind : ALL_KINDS) {
        if (!visible(kind))
            m_tabs->setTabVisible(m_tabs->indexOf(m_slots.at(kind)), false);
    }
    // Without a page the page tabs stay visible but cannot be used.
    m_tabs->setEnabled(page != nullptr);
    QString title = msg(!page            ? QStringLiteral("propertyPanel.noPage")
                        : showsSelection ? QStringLiteral("propertyPanel.componentProperties")
                                         : QStringLiteral("propertyPanel.canvasProperties"));
    // An edit reaches the whole selection: say how many it is.
    if (const qsizetype count = showsSelection ? m_state->selectedGraphicIds().size() : 0; count > 1)
        title += QStringLiteral(" (%1)").arg(count);
    m_title->setText(title);
}

void PropertyPanel::pageChanged(const PageChange &change)
{
    if (!m_state)
        return;
    const QString selectedId = m_state->selectedGraphicId();
    // The JSON view writes out the whole page, so it is told of every change except the live steps
    // of a gesture.
    if (!change.flags.testFlag(PageChange::LiveOnly))
        m_json->pageChanged();
    switch (change.kind) {
    // Page properties appear in the canvas tab alone, so the selection and the committer's target
    // stay as they are.
    case PageChange::Kind::PageProperties:
        m_canvas->showPage(&m_state->page());
        return;
    case PageChange::Kind::GraphicsRemoved: // the edit state drops removed graphics silently
    case PageChange::Kind::Loaded:
    case PageChange::Kind::Imported:
        refresh();
        return;
    default:
        // Gesture steps are shown by the canvas; the panel follows at the release.
        if (change.flags.testFlag(PageChange::LiveOnly))
            return;
        // Changes to other graphics do not touch the style tab. With several selected, it follows
        // only the graphic that selectedGraphicId() names.
        if (!selectedId.isEmpty() && change.graphicIds.contains(selectedId))
            m_style->showGraphic(m_state->page().findGraphicById(selectedId));
    }
}

// A successful write also clears the message of an earlier refusal.
void PropertyPanel::showCommitResult(const Status &status)
{
    m_error->setText(status ? QString() : status.error());
    m_error->setVisible(!status);
}

void PropertyPanel::setConfig(ConfigStore *config)
{
    m_canvas->setConfig(config);
}

QString PropertyPanel::errorText() const
{
    return m_error->text();
}

void PropertyPanel::retranslate()
{
    for (const auto &[kind, slot] : m_slots)
        m_tabs->setTabText(m_tabs->indexOf(slot), msg(tabTitleKey(kind)));
    // Has to precede refresh(), whose showGraphic() call then works without the old forms.
    m_style->forgetForms(); // built with the old language's texts
    refresh();
}

} // namespace velmora
