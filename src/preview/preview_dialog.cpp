/*
 * Shows copies of the editor's pages on a canvas inside a modal dialog. Each page goes through its
 * JSON form into a separate preview page, so what runs here does not touch the edited one. The
 * constructor sets up the canvas, then the optional live data, and hands over the pages last,
 * because showing the first page is what the live data has to see.
 */
#include "preview/preview_dialog.h"

#include "core/i18n/message_catalog.h"
#include "core/page/base_page.h"
#include "preview/preview_live_data.h"
#include "preview/preview_pages.h"
#include "stores/page_store.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

PreviewDialog::PreviewDialog(const PageStore &editorPages, const GraphicFactory &factory,
                             PreviewCanvasServices services, std::function<void()> openInWindow, Live live,
                             QWidget *parent) :
    QDialog(parent)
{
    setWindowTitle(msg(QStringLiteral("preview.dialogTitle")));
    setModal(true);
    resize(1100, 720);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    m_canvas = new PreviewCanvas(factory, std::move(services), this);
    layout->addWidget(m_canvas, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    if (openInWindow) {
        QPushButton *window = buttons->addButton(msg(QStringLiteral("preview.openInWindow")),
                                                 QDialogButtonBox::ActionRole);
        // Captures the callback by copy, since the constructor's parameter is gone by the time of
        // the click. The window is opened before accept() closes this dialog.
        connect(window, &QPushButton::clicked, this, [this, openInWindow] {
            openInWindow();
            accept();
        });
    }
    // The Close button has the reject role, so its click arrives as rejected().
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    std::vector<std::unique_ptr<BasePage>> copies;
    for (const auto &page : editorPages.pages()) {
        PreviewPageDefaults defaults;
        // The editor's current page id is used below to pick the page to show, so the copy is
        // given the id of its original.
        defaults.id = page->id();
        copies.push_back(makePreviewPage(factory, page->toJSON(), defaults));
    }
    // Live data follows the pages shown, the first one included.
    if (live.context)
        m_live = std::make_unique<PreviewLiveData>(*live.context, *m_canvas, live.projectId);
    m_canvas->setPages(std::move(copies), editorPages.currentPageId());
}

PreviewDialog::~PreviewDialog()
{
    m_live.reset(); // releases its subscriptions while the canvas still stands
}

} // namespace velmora
