#pragma once

#include "core/graphics/event_bus.h"

#include <QObject>

#include <functional>
#include <memory>

namespace velmora {

class AutoSaveScheduler;
class ConfigStore;
class GraphicFactory;
class GraphicStore;
class PageStore;
class ProjectDocument;
class SelectionStore;
class Clock;

// The model of one editor window: its event bus, its pages, what is selected
// and group-edited on each of them, the graphic edits of the current page, the
// open project document and the auto-save that follows it. Members are declared in the order they depend on each other, so
// they are destroyed in the right order; the window's views must go first.
class EditorSession : public QObject
{
    Q_OBJECT
public:
    // Builds the document over the session's pages and bus (a server or a local project).
    using DocumentFactory = std::function<std::unique_ptr<ProjectDocument>(PageStore &pages, EventBus &bus)>;

    EditorSession(const GraphicFactory &factory, const DocumentFactory &makeDocument, QObject *parent = nullptr);
    ~EditorSession() override;

    EventBus &bus() { return m_bus; }
    PageStore &pages() { return *m_pages; }
    SelectionStore &selections() { return *m_selections; }
    GraphicStore &graphics() { return *m_graphics; }
    ProjectDocument &document() { return *m_document; }

    // Saves the whole project on the schedule of the user's settings from now on.
    AutoSaveScheduler &startAutoSave(ConfigStore &config, Clock &clock);
    AutoSaveScheduler *autoSave() const { return m_autoSave.get(); }

private:
    EventBus m_bus;
    std::unique_ptr<PageStore> m_pages;
    std::unique_ptr<ProjectDocument> m_document;
    std::unique_ptr<SelectionStore> m_selections;
    std::unique_ptr<GraphicStore> m_graphics;
    std::unique_ptr<AutoSaveScheduler> m_autoSave;
};

} // namespace velmora
