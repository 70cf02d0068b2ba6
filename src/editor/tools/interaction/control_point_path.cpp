/*
 * Reads a graphic's point list into memory, answers hit tests in page units and writes edits back.
 * of() validates the list and copies the box and rotation along with it; the conversions use these
 * copies, not the live graphic. An object therefore fits only the geometry it was read from, and
 * moving the graphic by other means calls for a new one. Edits change m_local first and then store
 * the whole list through write().
 */
#include "editor/tools/interaction/control_point_path.h"

#include <QJsonObject>
#include <QLineF>
#include <QTransform>

#include <cmath>

namespace velmora {

namespace {
const QString kPointsPath = QStringLiteral("config.customProps.points");

// QTransform applies the last call first: the centre moves to the origin, the turn happens there,
// and the centre moves back. The box centre itself therefore stays in place at any angle.
QTransform boxTransform(const QRectF &box, double rotation)
{
    const QPointF c = box.center();
    return QTransform().translate(c.x(), c.y()).rotate(rotation).translate(-c.x(), -c.y());
}

double distanceToSegment(QPointF p, QPointF a, QPointF b)
{
    const QPointF ab = b - a;
    const double lengthSquared = QPointF::dotProduct(ab, ab);
    // Clamping keeps the nearest place within the segment: for a (0,0), b (10,0) and p (13,4), t
    // is 1.3, cut to 1, and the distance is 5. Coinciding ends would divide by zero, so t is 0 and
    // the distance to a counts.
    const double t = lengthSquared > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / lengthSquared, 0.0, 1.0) : 0;
    return QLineF(p, a + ab * t).length();
}
} // namespace

std::optional<ControlPointPath> ControlPointPath::of(const BaseGraphic &graphic)
{
    // Read straight from the configuration: the overlay asks this of every selected graphic after each edit.
    const QJsonValue value =
        graphic.config().value(QLatin1String("customProps")).toObject().value(QLatin1String("points"));
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray list = value.toArray();
    if (list.size() < MIN_POINTS || list.size() > MAX_POINTS)
        return std::nullopt;
    ControlPointPath path;
    path.m_local.reserve(size_t(list.size()));
    for (const QJsonValue &item : list) {
        const QJsonObject o = item.toObject();
        const QJsonValue x = o.value(QLatin1String("x"));
        const QJsonValue y = o.value(QLatin1String("y"));
        // One bad item rejects the whole list; skipping it would shift the indexes of the points
        // after it.
        if (!x.isDouble() || !y.isDouble() || !std::isfinite(x.toDouble()) || !std::isfinite(y.toDouble()))
            return std::nullopt;
        path.m_local.emplace_back(x.toDouble(), y.toDouble());
    }
    path.m_box = QRectF(graphic.getPosition(), graphic.getSize());
    path.m_rotation = graphic.getRotation();
    return path;
}

QJsonArray ControlPointPath::pointsOf(const QJsonObject &record)
{
    const QJsonObject config = record.value(QStringLiteral("config")).toObject();
    return config.value(QStringLiteral("customProps")).toObject().value(QStringLiteral("points")).toArray();
}

void ControlPointPath::writeScaled(BaseGraphic &graphic, const QJsonArray &points, double sx, double sy)
{
    QJsonArray scaled;
    for (const QJsonValue &item : points) {
        // Editing a copy of the item keeps any further keys it has beside x and y.
        QJsonObject point = item.toObject();
        point.insert(QStringLiteral("x"), point.value(QLatin1String("x")).toDouble() * sx);
        point.insert(QStringLiteral("y"), point.value(QLatin1String("y")).toDouble() * sy);
        scaled.append(point);
    }
    graphic.setProperty(kPointsPath, scaled);
}

QPointF ControlPointPath::toPage(QPointF local) const
{
    return boxTransform(m_box, m_rotation).map(m_box.topLeft() + local);
}

QPointF ControlPointPath::toLocal(QPointF page) const
{
    // Turning back about the same centre undoes toPage(), so a point survives the round trip apart
    // from rounding.
    return boxTransform(m_box, -m_rotation).map(page) - m_box.topLeft();
}

QPointF ControlPointPath::pagePoint(int index) const
{
    // at() throws on a bad index, so callers check the range first.
    return toPage(m_local.at(size_t(index)));
}

std::vector<QPointF> ControlPointPath::pagePoints() const
{
    std::vector<QPointF> points;
    points.reserve(m_local.size());
    for (const QPointF &local : m_local)
        points.push_back(toPage(local));
    return points;
}

int ControlPointPath::pointAt(QPointF page, double tolerance) const
{
    // Later points win where several are in reach, hence the walk from the end.
    for (int i = size() - 1; i >= 0; --i) {
        if (QLineF(page, pagePoint(i)).length() <= tolerance)
            return i;
    }
    return -1;
}

int ControlPointPath::segmentAt(QPointF page, double tolerance) const
{
    for (int i = size() - 2; i >= 0; --i) {
        // With three points the last segment has i = 1 and answers 2, which places a new point
        // between points 1 and 2.
        if (distanceToSegment(page, pagePoint(i), pagePoint(i + 1)) <= tolerance)
            return i + 1;
    }
    return -1;
}

void ControlPointPath::movePoint(BaseGraphic &graphic, int index, QPointF page)
{
    // of() refuses non-finite coordinates, so storing one would make the graphic's points
    // uneditable.
    if (index < 0 || index >= size() || !std::isfinite(page.x()) || !std::isfinite(page.y()))
        return;
    // m_box stays fixed during the drag, so a point left of or above it gets negative local
    // coordinates until fitBox() runs.
    m_local[size_t(index)] = toLocal(page);
    write(graphic);
}

void ControlPointPath::insertPoint(BaseGraphic &graphic, int index, QPointF page)
{
    // An index equal to size() appends. The upper bound keeps the list within what of() accepts.
    if (index < 0 || index > size() || size() >= MAX_POINTS)
        return;
    m_local.insert(m_local.begin() + index, toLocal(page));
    write(graphic);
}

void ControlPointPath::fitBox(BaseGraphic &graphic, const QRectF &startBox)
{
    // Points turn about the box centre, so a new box would move that centre and, with a plain
    // shift, displace them on the page.
    if (m_rotation != 0)
        return;
    QRectF fitted = startBox;
    for (const QPointF &local : m_local) {
        const QPointF p = m_box.topLeft() + local;
        fitted.setLeft(std::min(fitted.left(), p.x()));
        fitted.setTop(std::min(fitted.top(), p.y()));
        fitted.setRight(std::max(fitted.right(), p.x()));
        fitted.setBottom(std::max(fitted.bottom(), p.y()));
    }
    // Whole units, as the box setters keep them; the points keep their page place.
    fitted.setLeft(std::floor(fitted.left()));
    // Moving the left or top edge leaves the opposite one in place, so rounding down only enlarges
    // the box: a left edge of -3.4 becomes -4.
    fitted.setTop(std::floor(fitted.top()));
    if (fitted.topLeft() == m_box.topLeft() && fitted.size() == m_box.size())
        return;
    // Cancels the corner's move: when the left edge goes from 10 to 4, a local x of -6 becomes 0
    // and stays at page x 4.
    const QPointF shift = m_box.topLeft() - fitted.topLeft();
    for (QPointF &local : m_local)
        local += shift;
    graphic.setPosition(fitted.left(), fitted.top());
    graphic.setSize(std::ceil(fitted.width()), std::ceil(fitted.height()));
    // Read back from the graphic, so later conversions use the box as its setters stored it.
    m_box = QRectF(graphic.getPosition(), graphic.getSize());
    write(graphic);
}

void ControlPointPath::write(BaseGraphic &graphic) const
{
    QJsonArray list;
    for (const QPointF &p : m_local)
        list.append(QJsonObject{{QStringLiteral("x"), p.x()}, {QStringLiteral("y"), p.y()}});
    graphic.setProperty(kPointsPath, list);
}

} // namespace velmora
