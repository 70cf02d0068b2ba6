/*
 * Connects a preview canvas to the window's data services. Each page the canvas shows is handed to
 * the lifecycle object, which starts its sources, while the binding manager is pointed at the
 * canvas's graphics. Writes come back as lists of graphic ids, repaint the canvas and, the first
 * time after a page start, raise the signal that values are visible.
 */
#include "preview/preview_live_data.h"

#include "app/window_context.h"
#include "core/base/qt_clock.h"
#include "core/page/base_page.h"
#include "data/binding/binding_manager.h"
#include "data/binding/graphic_store_binding_access.h"
#include "data/manager/page_data_source_store.h"
#include "data/pipeline/scada_data_manager.h"
#include "data/realtime/ws_store.h"
#include "preview/preview_canvas.h"
#include "preview/preview_data_lifecycle.h"
#include "preview/preview_view.h"

namespace velmora {

PreviewLiveData::PreviewLiveData(WindowContext &context, PreviewCanvas &canvas, QString projectId, QObject *parent) :
    QObject(parent),
    m_context(context),
    m_projectId(std::move(projectId)),
    m_lifecycle(std::make_unique<PreviewDataLifecycle>(PreviewDataLifecycle::Services{
        context.service<realtime::WsStore>(), context.service<data::ScadaDataManager>(),
        context.service<data::BindingManager>(), context.service<data::PageDataSourceStore>()}))
{
    if (auto *bindings = context.service<data::BindingManager>()) {
        m_access = std::make_unique<data::GraphicStoreBindingAccess>(
            canvas.graphics(),
            [this, canvas = &canvas](const QStringList &ids) {
                canvas->graphicsChanged(ids);
                // The flag is cleared before the signal goes out, so later writes to the same page
                // do not raise it again.
                if (std::exchange(m_awaitingValues, false))
                    emit valuesShown();
            },
            &QtClock::shared());
        m_previousAccess = bindings->graphicAccess();
        bindings->setGraphicAccess(m_access.get());
    }
    connect(&canvas, &PreviewCanvas::pageShown, this, [this](BasePage *page) { start(*page); });
}

PreviewLiveData::~PreviewLiveData()
{
    m_lifecycle->destroyDataSourceLifecycle();
    // The old access goes back only while ours is still installed; one set by somebody else in the
    // meantime is left in place.
    if (auto *bindings = m_context.service<data::BindingManager>();
        bindings && m_access && bindings->graphicAccess() == m_access.get())
        bindings->setGraphicAccess(m_previousAccess);
}

void PreviewLiveData::start(BasePage &page)
{
    m_lifecycle->initDataSourceLifecycle(page, m_projectId, QLatin1String(PreviewView::LOG_TAG));
    const auto *bindings = m_context.service<data::BindingManager>();
    // Read after the lifecycle has started the page. A page without bound graphics expects no
    // values and so raises no signal.
    m_awaitingValues = bindings && !bindings->boundGraphicIds().isEmpty();
}

} // namespace velmora
