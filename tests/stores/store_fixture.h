/*
 * Wires page, selection and graphic stores over one factory and one event bus, so tests can work
 * on pages without a window. The page store is built first, the selection store on top of it, and
 * the graphic store on both. They are declared in that order too, so destruction runs in reverse
 * and no store outlives one it was built on.
 */
#pragma once

#include "core/base/virtual_clock.h"
#include "core/graphics/base_graphic.h"
#include "core/graphics/event_bus.h"
#include "core/graphics/graphic_clock.h"
#include "core/graphics/graphic_factory.h"
#include "stores/graphic_store.h"
#include "stores/page_store.h"
#include "stores/selection_store.h"

#include <QJsonDocument>

namespace velmora::testing {

// A window's page and graphic stores over a factory with plain graphic types.
struct StoreFixture
{
    VirtualClock clock;
    // Built from clock, so it has to be declared after it and is destroyed before it.
    graphic_clock::ScopedClockOverride stamps{clock};
    GraphicFactory factory;
    EventBus bus;
    QStringList lastPageIds;
    std::unique_ptr<PageStore> pages;
    std::unique_ptr<SelectionStore> selections;
    std::unique_ptr<GraphicStore> graphics;

    StoreFixture()
    {
        for (const char *type : {"rect", "button", "label"}) {
            GraphicTypeInfo info;
            info.type = QLatin1String(type);
            info.name = info.type;
            // The type is copied into the lambda because info ends with this loop pass, while the
            // factory calls the constructor later.
            info.constructor = [t = info.type](double x, double y, double w, double h) {
                return std::make_shared<BaseGraphic>(t, x, y, w, h);
            };
            factory.registerGraphic(info);
        }
        pages = std::make_unique<PageStore>(&bus, factory, [this](const QString &id) { lastPageIds << id; });
        selections = std::make_unique<SelectionStore>(*pages);
        graphics = std::make_unique<GraphicStore>(*pages, *selections, factory);
    }

    // Adds a 100 by 50 graphic and unwraps the result, so the type must be one registered above.
    GraphicPtr add(double x = 0, double y = 0, const QString &type = QStringLiteral("rect"))
    {
        return graphics->addGraphic(type, x, y, 100, 50).takeValue();
    }

    // What is selected on the current page.
    PageEditState &edit() const { return *selections->current(); }

    QStringList pageIds() const
    {
        QStringList ids;
        for (const auto &p : pages->pages())
            ids << p->id();
        return ids;
    }
};

// Text that doesn't parse, or whose top level is an array, gives an empty object rather than an
// error.
inline QJsonObject obj(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace velmora::testing
