#pragma once

#include "preview/preview_canvas.h"

#include <QDialog>

#include <functional>

namespace velmora {

class PageStore;
class PreviewLiveData;
class WindowContext;

// The editor's preview: a modal preview canvas with its control bar over a
// copy of the editor's pages (the running page never changes the edited
// one), showing the current page with the window's live data when it has
// any, with "Preview in New Window".
class PreviewDialog : public QDialog
{
    Q_OBJECT
public:
    struct Live
    {
        WindowContext *context = nullptr; // null: no live data
        QString projectId;
    };

    PreviewDialog(const PageStore &editorPages, const GraphicFactory &factory, PreviewCanvasServices services,
                  std::function<void()> openInWindow, Live live, QWidget *parent = nullptr);
    ~PreviewDialog() override;

    PreviewCanvas &canvas() { return *m_canvas; }

private:
    PreviewCanvas *m_canvas;
    std::unique_ptr<PreviewLiveData> m_live;
};

} // namespace velmora
