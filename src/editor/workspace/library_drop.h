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

// Where a dropped graphic's top-left corner goes, before snapping: this far up and left of the pointer.
inline constexpr QPointF DROP_OFFSET(50, 25);

// The graphic type a drop carries: a library item, or plain text that names a
// registered type exactly when it was dragged inside this program. Text from
// other programs is never taken as a graphic type.
QString droppedGraphicType(const QMimeData &mime, const GraphicFactory &factory, bool fromThisProgram);

// Creates a graphic of `type` with its top-left at the page point less
// DROP_OFFSET, snapped to the grid when `gridSize` > 0, named "Type_N", adds it
// as one history entry and selects it.
Result<QString> dropGraphic(PageEditState &edit, const GraphicFactory &factory, const QString &type, QPointF pagePoint,
                            double gridSize);

} // namespace velmora
