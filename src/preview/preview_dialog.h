#pragma once

#include "preview/preview_canvas.h"

#include <QDialog>

#include <functional>

namespace velmora {

class PageStore;

// The editor's preview: a modal preview canvas with its control bar over a
// copy of the editor's pages (the running page never changes the edited
// one), showing the current page, with "Preview in New Window".
class PreviewDialog : public QDialog
{
    Q_OBJECT
public:
    PreviewDialog(const PageStore &editorPages, const GraphicFactory &factory, PreviewCanvasServices services,
                  std::function<void()> openInWindow, QWidget *parent = nullptr);

    PreviewCanvas &canvas() { return *m_canvas; }

private:
    PreviewCanvas *m_canvas;
};

} // namespace velmora
