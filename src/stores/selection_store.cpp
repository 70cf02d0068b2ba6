/*
 * Keeps one PageEditState per page in a map keyed by the page's address. The constructor takes in
 * the pages the PageStore already has, then listens for adopted ones; both routes lead through
 * follow(), which wires the state to the event bridge and ties its removal to the page's
 * destruction. The lookups all end in of(), so an unknown page gives null.
 */
#include "stores/selection_store.h"

#include "core/page/base_page.h"
#include "stores/page_store.h"

namespace velmora {

SelectionStore::SelectionStore(PageStore &pages, QObject *parent) : QObject(parent), m_pages(pages)
{
    for (const auto &page : pages.pages())
        follow(*page);
    connect(&pages, &PageStore::pageAdopted, this, &SelectionStore::follow);
}

SelectionStore::~SelectionStore() = default;

void SelectionStore::follow(BasePage &page)
{
    // A repeated page keeps its first state and gets no second set of connections.
    if (m_states.count(&page))
        return;
    auto state = std::make_unique<PageEditState>(page);
    if (PageEventBridge *bridge = m_pages.eventBridge()) {
        connect(state.get(), &PageEditState::selectionChanged, bridge,
                [bridge, &page](const SelectionChange &change) { bridge->announceSelection(page, change); });
        connect(state.get(), &PageEditState::groupEditModeChanged, bridge,
                [bridge, &page](const QString &groupId, bool active) {
                    bridge->announceGroupEditMode(page, groupId, active);
                });
    }
    // By the time destroyed is emitted the BasePage part is gone, so the captured address serves
    // only as a map key and is not dereferenced.
    connect(&page, &QObject::destroyed, this, [this, key = &page] { m_states.erase(key); });
    m_states.emplace(&page, std::move(state));
}

PageEditState *SelectionStore::of(const BasePage *page) const
{
    const auto found = m_states.find(page);
    return found == m_states.end() ? nullptr : found->second.get();
}

PageEditState *SelectionStore::current() const
{
    return of(m_pages.currentPage());
}

QStringList SelectionStore::selectedGraphicIds() const
{
    const PageEditState *state = current();
    return state ? state->selectedGraphicIds() : QStringList();
}

} // namespace velmora
