#pragma once

#include "core/base/result.h"

#include <QPointF>
#include <QString>

class QMimeData;

namespace velmora {

class PageEditState;
class GraphicFactory;

// Library items travel in drags under this format, holding the graphic type.
inline constexpr char LIBRARY_MIME_TYPE[] = "application/x-velmora-graphic";

// The graphic type a drop carries: a library item, or plain text that names a
// registered type exactly. Anything else (text from other programs) is ignored.
QString droppedGraphicType(const QMimeData &mime, const GraphicFactory &factory);

// Creates a graphic of `type` centred at the page point, snapped to the grid
// when `gridSize` > 0, adds it as one history entry and selects it.
Result<QString> dropGraphic(PageEditState &edit, const GraphicFactory &factory, const QString &type, QPointF pagePoint,
                            double gridSize);

} // namespace velmora
