#pragma once

#include "data/manager/page_data_source_group.h"

#include <QObject>
#include <QPointer>

namespace velmora {

class BasePage;

namespace data {
class BindingManager;
class PageDataSourceStore;
class ScadaDataManager;
} // namespace data

namespace realtime {
class WsStore;
}

// Live data of the page the preview shows: the real-time connection for the
// project, the page's sources in the data manager and the page data-source
// store, and tag bindings for its graphics. Every page shown gets its own
// start (links and carousel included); stopping releases every tag
// subscription it made, so leaving the preview leaves nothing subscribed.
class PreviewDataLifecycle : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        realtime::WsStore *realtime = nullptr;
        data::ScadaDataManager *data = nullptr;
        data::BindingManager *bindings = nullptr;
        data::PageDataSourceStore *sources = nullptr;
    };

    explicit PreviewDataLifecycle(Services services, QObject *parent = nullptr);
    ~PreviewDataLifecycle() override;

    // Stops what runs, then starts live data for `page`.
    void initDataSourceLifecycle(BasePage &page, const QString &projectId, const QString &logTag);
    void destroyDataSourceLifecycle();
    bool running() const { return m_running; }

    // One record per graphic whose binding record is enabled and names a data
    // source; "config.customProps.text" when it names no property.
    static QList<data::GraphicBindingRecord> buildGraphicBindingsFromPage(const BasePage &page);
    // A project id the server knows: not empty, "template-mode" or "default-project".
    static bool isRealProject(const QString &projectId);
    // A graphic bound to one tag of its own (the editor's data tab) needs its
    // source and that tag among the page's sources: added when missing, so the
    // tag is subscribed even on a page that declares neither.
    static void addOwnTags(const BasePage &page, data::PageDataSourceGroup &group);

private:
    void bindTags(const BasePage &page, const data::PageDataSourceGroup &group);
    void waitForConnection();

    Services m_services;
    QMetaObject::Connection m_wait;
    bool m_running = false;
};

} // namespace velmora
