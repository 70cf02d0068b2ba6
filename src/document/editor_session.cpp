/*
 * Builds the stores and document of one editor window around a shared event bus, and attaches
 * auto-save on request.
 */
#include "document/editor_session.h"

#include "document/auto_save_scheduler.h"
#include "document/project_document.h"
#include "stores/graphic_store.h"
#include "stores/page_store.h"
#include "stores/selection_store.h"

namespace velmora {

// makeDocument runs before the selection and graphic stores exist, so it can rely only on the
// pages and the bus.
EditorSession::EditorSession(const GraphicFactory &factory, const DocumentFactory &makeDocument, QObject *parent) :
    QObject(parent),
    m_pages(std::make_unique<PageStore>(&m_bus, factory)),
    m_document(makeDocument(*m_pages, m_bus)),
    m_selections(std::make_unique<SelectionStore>(*m_pages)),
    m_graphics(std::make_unique<GraphicStore>(*m_pages, *m_selections, factory))
{
}

EditorSession::~EditorSession() = default;

AutoSaveScheduler &EditorSession::startAutoSave(ConfigStore &config, Clock &clock)
{
    // A second call destroys the earlier scheduler, so references to it become invalid.
    m_autoSave = std::make_unique<AutoSaveScheduler>(m_bus, config, clock,
                                                     [this](auto done) { m_document->saveAll(std::move(done)); });
    return *m_autoSave;
}

} // namespace velmora
