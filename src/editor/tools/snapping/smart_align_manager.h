#pragma once

#include "core/page/guide_lines.h"

#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

namespace velmora {

// "left", "right", "centerX" are vertical lines (x values); "top", "bottom",
// "centerY" horizontal ones (y values). All values in page units.
struct AlignTarget
{
    QString type;
    double value = 0;
    QString referenceGraphicId;
    QString referenceLineId;
    bool isVertical() const;
    bool operator==(const AlignTarget &) const = default;
};

struct AlignReference
{
    QString id;
    QRectF box;
};

// Finds alignment targets for a dragged box among other boxes and the
// page's guide lines (which the page keeps and saves).
class SmartAlignManager
{
public:
    static constexpr double DEFAULT_ALIGN_DISTANCE = 8;

    void setAlignDistance(double distance) { m_alignDistance = distance; }
    double alignDistance() const { return m_alignDistance; }

    // `others` in ascending stacking order; `draggedId` is skipped among them.
    // Guide lines are tried after every graphic.
    std::vector<AlignTarget> detectAlignTargets(const QString &draggedId, const QRectF &dragged,
                                                const std::vector<AlignReference> &others,
                                                const std::vector<GuideLine> &guides = {}) const;
    // The box moved along the target's axis only.
    static QRectF applyAlignment(const QRectF &box, const AlignTarget &target);

private:
    double m_alignDistance = DEFAULT_ALIGN_DISTANCE;
};

} // namespace velmora
