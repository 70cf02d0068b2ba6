/*
 * Provides the page that the other tests edit, wired so that script events can be observed. A
 * change of the page goes through the bridge to the bus, whose handlers append the event name and
 * its payload to two lists. Tests add graphics, run an operation, and then read those lists or
 * compare the page's JSON text. Time stands still unless a test moves the clock, which keeps
 * timestamps predictable.
 */
#pragma once

#include "core/base/virtual_clock.h"
#include "core/graphics/base_graphic.h"
#include "core/graphics/event_bus.h"
#include "core/graphics/graphic_clock.h"
#include "core/graphics/graphic_factory.h"
#include "core/page/base_page.h"
#include "core/page/page_event_bridge.h"
#include "mixed_page.h"

#include <QJsonDocument>
#include <QStringList>

#include <memory>

namespace velmora::testing {

// A factory with a few plain graphic types, a recording bus fed by the page's
// bridge and a page, with a fixed wall clock so copied ids and names are predictable.
struct PageFixture
{
    // Members are destroyed in reverse order, so the page goes before the bridge, the bus and the
    // factory it was built with. Keep the page declared after these three.
    GraphicFactory factory;
    EventBus bus;
    PageEventBridge bridge{bus};
    QStringList events;
    QList<QVariantMap> payloads;
    std::unique_ptr<BasePage> page;
    VirtualClock clock{1700000000000};
    // The override refers to clock and must be declared after it. Both exist before the
    // constructor body creates the page.
    graphic_clock::ScopedClockOverride stamps{clock};

    PageFixture()
    {
        registerPlainTypes(factory);
        page = std::make_unique<BasePage>(&bus, factory);
        // The bridge is attached before any graphic is added, so the adds made by tests reach the
        // recorded events as well.
        bridge.attach(*page);
        for (const QString &event : watchedEvents()) {
            // Name and payload are appended together, so equal indexes belong to the same event as
            // long as a test clears both lists or neither.
            bus.on(event, [this, event](const QVariant &payload) {
                events << event;
                payloads << payload.toMap();
            });
        }
    }

    static QStringList watchedEvents()
    {
        // Only these names are recorded; a test interested in another event has to subscribe to
        // the bus itself.
        return {QStringLiteral("graphic_added"),     QStringLiteral("graphic_removed"),
                QStringLiteral("graphic_updated"),   QStringLiteral("graphic_moved"),
                QStringLiteral("graphic_resized"),   QStringLiteral("graphic_selected"),
                QStringLiteral("selection_changed"), QStringLiteral("selection_cleared"),
                QStringLiteral("page_updated"),      QStringLiteral("group_edit_mode_changed"),
                QStringLiteral("group-moved")};
    }

    GraphicPtr add(const QString &type = QStringLiteral("rect"), double x = 0, double y = 0, double w = 100,
                   double h = 50, const QString &id = {})
    {
        // The type must be one the factory knows, because the result is unwrapped without a check.
        // A given id is set before the page receives the graphic, so the page first sees it under
        // its final id.
        GraphicPtr g = factory.createGraphic(type, x, y, w, h).takeValue();
        if (!id.isEmpty())
            g->setId(id);
        page->addGraphic(g);
        return g;
    }

    // Compact text of the whole page, so that comparing two strings compares everything that would
    // be saved.
    QString pageText() const { return QString::fromUtf8(QJsonDocument(page->toJSON()).toJson(QJsonDocument::Compact)); }

    QList<double> zIndexes() const
    {
        QList<double> z;
        for (const GraphicPtr &g : page->graphics())
            z << g->getZIndex();
        return z;
    }

    QStringList listIds() const
    {
        QStringList ids;
        for (const GraphicPtr &g : page->graphics())
            ids << g->id();
        return ids;
    }
};

} // namespace velmora::testing
