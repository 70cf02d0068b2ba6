/*
 * Turns a drop of library data into a graphic on the page: droppedGraphicType reads and checks the
 * type, and dropGraphic creates, places, names, adds and selects the graphic.
 */
#include "editor/workspace/library_drop.h"

#include "core/graphics/graphic_factory.h"
#include "core/page/base_page.h"
#include "stores/graphic_store.h"
#include "stores/page_edit_state.h"

#include <QMimeData>

#include <cmath>

namespace velmora {

QString droppedGraphicType(const QMimeData &mime, const GraphicFactory &factory, bool fromThisProgram)
{
    QString type;
    if (mime.hasFormat(QLatin1String(LIBRARY_MIME_TYPE)))
        type = QString::fromUtf8(mime.data(QLatin1String(LIBRARY_MIME_TYPE)));
    else if (fromThisProgram && mime.hasText())
        type = mime.text();
    // An unregistered name comes back as an empty string, not as an error.
    return factory.hasGraphic(type) ? type : QString();
}

Result<QString> dropGraphic(PageEditState &edit, const GraphicFactory &factory, const QString &type, QPointF pagePoint,
                            double gridSize)
{
    Result<GraphicPtr> made = factory.createGraphic(type);
    if (!made.ok())
        return Result<QString>::failure(made.error());
    const GraphicPtr &graphic = made.value();
    double x = pagePoint.x() - DROP_OFFSET.x();
    double y = pagePoint.y() - DROP_OFFSET.y();
    // For a drop at (137, 88) the corner is (87, 63); a grid of 10 snaps it to (90, 60). A grid
    // size of zero or less leaves it unsnapped.
    if (gridSize > 0) {
        x = std::round(x / gridSize) * gridSize;
        y = std::round(y / gridSize) * gridSize;
    }
    // Placed and named before it joins the page, so adding it is the single history entry.
    graphic->setPosition(x, y);
    graphic->setProperty(QStringLiteral("config.name"), GraphicStore::nextNameOn(edit.page(), type));
    edit.page().addGraphic(graphic);
    edit.selectGraphic(graphic->id());
    return graphic->id();
}

} // namespace velmora
