#pragma once

#include <QJsonArray>
#include <QRectF>
#include <QString>

#include <functional>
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

// A user guide line. Its position is always in page units, so it stays on
// the same page coordinate at every zoom.
struct GuideLine
{
    QString id;
    double position = 0;
    QString direction;  // "horizontal" | "vertical"
    QString color;
    bool operator==(const GuideLine &) const = default;
};

struct AlignReference
{
    QString id;
    QRectF box;
};

// Finds alignment targets for a dragged box among other boxes and the guide
// lines, and keeps the page's guide lines.
class SmartAlignManager
{
public:
    static constexpr double DEFAULT_ALIGN_DISTANCE = 8;
    using IdSource = std::function<QString()>;

    explicit SmartAlignManager(IdSource newGuideId = {});

    void setAlignDistance(double distance) { m_alignDistance = distance; }
    double alignDistance() const { return m_alignDistance; }

    // `others` in ascending stacking order; `draggedId` is skipped among them.
    std::vector<AlignTarget> detectAlignTargets(const QString &draggedId, const QRectF &dragged,
                                                const std::vector<AlignReference> &others) const;
    // The box moved along the target's axis only.
    static QRectF applyAlignment(const QRectF &box, const AlignTarget &target);

    QString addGuideLine(double position, const QString &direction);
    bool removeGuideLine(const QString &id);
    void clearAllGuideLines() { m_guides.clear(); }
    const std::vector<GuideLine> &getAllGuideLines() const { return m_guides; }
    std::optional<GuideLine> getGuideLine(const QString &id) const;
    bool updateGuideLinePosition(const QString &id, double position);
    // The guide line within `tolerance` page units of a page point, if any.
    std::optional<GuideLine> guideLineAt(double pageX, double pageY, double tolerance) const;

    QJsonArray toJSON() const;
    // Malformed entries (no id, bad direction, non-finite position) are skipped and counted.
    int fromJSON(const QJsonArray &records);

private:
    IdSource m_newGuideId;
    double m_alignDistance = DEFAULT_ALIGN_DISTANCE;
    std::vector<GuideLine> m_guides;
};

} // namespace velmora
