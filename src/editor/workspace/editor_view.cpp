#include "editor/workspace/editor_view.h"

#include "app/view_registry.h"
#include "app/window_context.h"
#include "editor/workspace/dialog_service.h"
#include "editor/workspace/editor_workspace.h"
#include "server/session/window_session.h"
#include "theme/message_catalog.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velmora {

EditorView::EditorView(PageService &pages, const QString &projectId, const GraphicFactory &factory, QWidget *parent)
    : QWidget(parent)
    , m_dialogs(std::make_unique<WidgetDialogService>(this))
    , m_workspace(new EditorWorkspace(pages, projectId, factory, *m_dialogs, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_workspace);
    m_workspace->open();
}

EditorView::~EditorView()
{
    delete m_workspace;  // before the dialogs it refers to
}

void registerEditorViews(ViewRegistry &registry, const GraphicFactory &factory)
{
    registry.registerView(QStringLiteral("editor-project"), [&factory](const ViewRequest &request) -> QWidget * {
        WindowSession *session = request.context.service<WindowSession>();
        const QString projectId = request.route.params.value(QStringLiteral("projectId"));
        if (!session || projectId.isEmpty())
            return new QLabel(msg(QStringLiteral("editor.document.noSession")), request.parent);
        return new EditorView(session->pages(), projectId, factory, request.parent);
    });
}

} // namespace velmora
