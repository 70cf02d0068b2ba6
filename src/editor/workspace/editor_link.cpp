/*
 * Finds the page and graphic that a link names, and carries the link out in steps while the
 * project opens. The signals for an opened project, a loaded page and a changed current page lead
 * to the same advance(), which goes by the present state. A step that cannot run yet just returns,
 * and the next signal tries it again.
 */
#include "editor/workspace/editor_link.h"

#include "core/page/base_page.h"
#include "document/editor_session.h"
#include "document/project_document.h"
#include "stores/page_edit_state.h"
#include "stores/page_store.h"
#include "stores/selection_store.h"

namespace velmora {

BasePage *findPageByName(const PageStore &pages, const QString &name)
{
    // Names come before ids: for "p2", a page named "p2" wins over another page whose id is "p2".
    for (const auto &page : pages.pages()) {
        if (page->name() == name)
            return page.get();
    }
    return pages.page(name);
}

QString findGraphicByIdOrName(const BasePage &page, const QString &text)
{
    if (page.findGraphicById(text))
        return text;
    for (const GraphicPtr &graphic : page.graphics()) {
        if (graphic->config().value(QLatin1String("name")).toString() == text)
            return graphic->id();
    }
    return {};
}

EditorLinkFollower::EditorLinkFollower(EditorSession &session, EditorLink link, std::function<void()> shown,
                                       QObject *parent) :
    QObject(parent),
    m_session(session),
    m_link(std::move(link)),
    m_shown(std::move(shown))
{
    connect(&session.document(), &ProjectDocument::opened, this, &EditorLinkFollower::advance);
    connect(&session.document(), &ProjectDocument::pageLoaded, this, &EditorLinkFollower::advance);
    connect(&session.pages(), &PageStore::currentPageChanged, this, &EditorLinkFollower::advance);
}

void EditorLinkFollower::advance()
{
    if (m_done)
        return;
    PageStore &pages = m_session.pages();
    BasePage *page = m_link.page.isEmpty() ? pages.currentPage() : findPageByName(pages, m_link.page);
    if (!page)
        return;
    // Set before the switch because currentPageChanged calls advance() again. It also limits the
    // link to one switch, so a user who moves on while the page loads is not pulled back.
    if (!m_pageChosen) {
        m_pageChosen = true;
        if (pages.currentPageId() != page->id()) {
            pages.setCurrentPage(page->id());
            return; // the switch comes back here
        }
    }
    if (m_session.document().isLazy(page->id()))
        return;
    m_done = true;
    if (!m_link.select.isEmpty()) {
        if (PageEditState *edit = m_session.selections().of(page)) {
            if (const QString id = findGraphicByIdOrName(*page, m_link.select); !id.isEmpty())
                edit->selectGraphic(id);
        }
    }
    if (m_shown)
        m_shown();
    deleteLater();
}

} // namespace velmora
