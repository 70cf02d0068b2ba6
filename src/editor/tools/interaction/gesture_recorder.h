#pragma once

#include "core/graphics/base_graphic.h"
#include "core/page/page_changes.h"

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace velmora {

class BasePage;

// The start geometry of the graphics a gesture changes. Every step is computed
// from it (never from the previous step), an abort puts it back, and the end
// of the gesture records it as one history entry. Graphics with control
// points keep their whole start record, since a resize also moves their points.
class GestureRecorder
{
public:
    using Entry = std::pair<GraphicPtr, TransformSnapshot>;

    void capture(const std::vector<GraphicPtr> &graphics);
    // A gesture never moves a locked graphic: only the others are captured.
    void captureUnlocked(const std::vector<GraphicPtr> &graphics);
    const std::vector<Entry> &entries() const { return m_entries; }
    QStringList ids() const;
    bool empty() const { return m_entries.empty(); }

    // Stretches the control points of a resized graphic with its box, from
    // where they were at the start.
    void stretchPoints(BaseGraphic &graphic, const TransformSnapshot &start) const;

    void restore() const;
    // One history entry holding a transform per changed graphic; none when
    // nothing changed. Answers the ids of the graphics that changed.
    QStringList commit(BasePage &page, const QString &description);
    void clear();

private:
    std::vector<Entry> m_entries;
    QHash<const BaseGraphic *, QJsonObject> m_startRecords; // graphics with control points
};

} // namespace velmora
