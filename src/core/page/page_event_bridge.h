#pragma once

#include "core/page/page_change.h"
#include "core/page/page_selection.h"

#include <QObject>
#include <QVariantMap>

namespace velmora {

class BasePage;
class EventBus;

// Turns pages' typed changes and selection changes into the string events that
// user scripts and plug-ins see on the editor bus. The only place that emits
// page events there, so their names and payloads are decided in one spot.
class PageEventBridge : public QObject
{
    Q_OBJECT
public:
    explicit PageEventBridge(EventBus &bus, QObject *parent = nullptr);

    // Follows the page's changes until it or the bridge is destroyed. Selection
    // and group editing are window state: their owner passes them on.
    void attach(BasePage &page);

    void announceChange(const BasePage &page, const PageChange &change) const;
    void announceSelection(const BasePage &page, const SelectionChange &change) const;
    void announceGroupEditMode(const BasePage &page, const QString &groupId, bool active) const;

private:
    void post(const BasePage &page, const QString &event, QVariantMap payload) const;
    void announceUpdates(const BasePage &page, const PageChange &change) const;
    void announceTransform(const BasePage &page, const PageChange &change) const;

    EventBus &m_bus;
};

} // namespace velmora
