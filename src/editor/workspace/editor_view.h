#pragma once

#include <QWidget>

#include <memory>

namespace velmora {

class EditorWorkspace;
class GraphicFactory;
class PageService;
class ViewRegistry;
class WidgetDialogService;

// The editor route's view: the workspace with real dialogs over this window.
class EditorView : public QWidget
{
    Q_OBJECT
public:
    EditorView(PageService &pages, const QString &projectId, const GraphicFactory &factory, QWidget *parent = nullptr);
    ~EditorView() override;
    EditorWorkspace &workspace() { return *m_workspace; }

private:
    std::unique_ptr<WidgetDialogService> m_dialogs;
    EditorWorkspace *m_workspace;
};

// Registers the view of the route "editor-project" (/editor/:projectId).
void registerEditorViews(ViewRegistry &registry, const GraphicFactory &factory);

} // namespace velmora
