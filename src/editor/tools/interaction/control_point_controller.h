#pragma once

#include "core/graphics/base_graphic.h"
#include "core/page/page_changes.h"
#include "editor/tools/interaction/control_point_path.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QPointF>

#include <optional>

namespace velmora {

class BasePage;

// Drags one control point of a graphic. The points and the box are recorded
// together as one history entry, so undo brings the old shape back (a record
// of the box alone would leave the moved point where it was).
class ControlPointController
{
public:
    // False (no gesture) when the graphic has no such point or is locked.
    bool begin(const GraphicPtr &graphic, int index);
    // `delta` in page units since the press.
    void step(QPointF delta);
    // Fits the box around the points and records one entry; none when nothing changed.
    bool commit(BasePage &page, const QString &description);
    void restore();
    const QString &graphicId() const;

    // A point inserted on the segment under `page`, as one history entry.
    static bool insertAt(BasePage &page, const GraphicPtr &graphic, QPointF pagePoint, double tolerance);

private:
    GraphicPtr m_graphic;
    std::optional<ControlPointPath> m_path;
    int m_index = -1;
    QPointF m_startPoint;
    TransformSnapshot m_startBox;
    QJsonValue m_startPoints;
    QJsonObject m_startRecord;
};

} // namespace velmora
