/*
 * Keeps one binding engine running for whichever page the store reports as current. follow() drops
 * the old engine and page connection, then builds a new engine and attaches the page's graphics.
 * onChange() keeps that set in step, or starts over when the page is loaded or imported.
 */
#include "editor/databinding/page_binding_follower.h"

#include "core/page/base_page.h"
#include "data/binding/binding_engine.h"
#include "stores/page_store.h"

namespace velmora {

PageBindingFollower::PageBindingFollower(PageStore &pages, EventBus &bus, std::function<void()> repaint,
                                         QObject *parent) :
    QObject(parent),
    m_pages(pages),
    m_bus(bus),
    m_repaint(std::move(repaint))
{
    connect(&m_pages, &PageStore::currentPageChanged, this, [this] { follow(m_pages.currentPage()); });
    // The signal reports only later switches, so the page that is already current is followed
    // here.
    follow(m_pages.currentPage());
}

PageBindingFollower::~PageBindingFollower() = default;

void PageBindingFollower::follow(BasePage *page)
{
    if (m_page)
        disconnect(m_page, nullptr, this, nullptr);
    m_engine.reset();
    m_page = page;
    if (!page)
        return;
    // The lookup holds the page through a QPointer, so it answers null once the page is gone.
    m_engine = std::make_unique<data::BindingEngine>(
        m_bus,
        [page = QPointer<BasePage>(page)](const QString &id) { return page ? page->findGraphicById(id) : nullptr; },
        [this](const QString &) {
            if (m_repaint)
                m_repaint();
        });
    for (const GraphicPtr &g : page->graphics())
        m_engine->attach(g);
    connect(page, &BasePage::changed, this, &PageBindingFollower::onChange);
}

void PageBindingFollower::onChange(const PageChange &change)
{
    if (!m_page || !m_engine)
        return;
    using Kind = PageChange::Kind;
    if (change.kind == Kind::Loaded || change.kind == Kind::Imported) {
        follow(m_page);
        return;
    }
    if (change.kind != Kind::GraphicsAdded && change.kind != Kind::GraphicsChanged
        && change.kind != Kind::GraphicsRemoved)
        return;
    // Presence on the page decides, not the reported kind: an id it no longer finds is detached.
    for (const QString &id : change.graphicIds) {
        if (const GraphicPtr g = m_page->findGraphicById(id))
            m_engine->attach(g); // re-reads its binding list
        else
            m_engine->detach(id);
    }
}

} // namespace velmora
