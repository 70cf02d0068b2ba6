#include "editor/workspace/library_drop.h"

#include "core/graphics/graphic_factory.h"
#include "core/page/base_page.h"
#include "stores/page_edit_state.h"

#include <QMimeData>

#include <cmath>

namespace velmora {

QString droppedGraphicType(const QMimeData &mime, const GraphicFactory &factory)
{
    QString type;
    if (mime.hasFormat(QLatin1String(LIBRARY_MIME_TYPE)))
        type = QString::fromUtf8(mime.data(QLatin1String(LIBRARY_MIME_TYPE)));
    else if (mime.hasText())
        type = mime.text();
    return factory.hasGraphic(type) ? type : QString();
}

Result<QString> dropGraphic(PageEditState &edit, const GraphicFactory &factory, const QString &type, QPointF pagePoint,
                            double gridSize)
{
    Result<GraphicPtr> made = factory.createGraphic(type);
    if (!made.ok())
        return Result<QString>::failure(made.error());
    const GraphicPtr &graphic = made.value();
    const QSizeF size = graphic->getSize();
    double x = pagePoint.x() - size.width() / 2;
    double y = pagePoint.y() - size.height() / 2;
    if (gridSize > 0) {
        x = std::round(x / gridSize) * gridSize;
        y = std::round(y / gridSize) * gridSize;
    }
    // Placed before it joins the page, so adding it is the single history entry.
    graphic->setPosition(x, y);
    edit.page().addGraphic(graphic);
    edit.selectGraphic(graphic->id());
    return graphic->id();
}

} // namespace velmora
