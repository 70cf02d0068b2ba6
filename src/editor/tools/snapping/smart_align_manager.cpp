#include "editor/tools/snapping/smart_align_manager.h"

#include <QDateTime>
#include <QJsonObject>
#include <QRandomGenerator>

#include <cmath>

namespace velmora {

namespace {
const QString kLeft = QStringLiteral("left");
const QString kRight = QStringLiteral("right");
const QString kTop = QStringLiteral("top");
const QString kBottom = QStringLiteral("bottom");
const QString kCenterX = QStringLiteral("centerX");
const QString kCenterY = QStringLiteral("centerY");
const QString kVertical = QStringLiteral("vertical");
const QString kHorizontal = QStringLiteral("horizontal");

QString defaultGuideId()
{
    return QStringLiteral("guide-%1-%2")
        .arg(QDateTime::currentMSecsSinceEpoch())
        .arg(QRandomGenerator::global()->generateDouble(), 0, 'g', 16);
}
} // namespace

bool AlignTarget::isVertical() const
{
    return type == kLeft || type == kRight || type == kCenterX;
}

SmartAlignManager::SmartAlignManager(IdSource newGuideId)
    : m_newGuideId(newGuideId ? std::move(newGuideId) : IdSource(defaultGuideId))
{
}

std::vector<AlignTarget> SmartAlignManager::detectAlignTargets(const QString &draggedId, const QRectF &d,
                                                               const std::vector<AlignReference> &others) const
{
    std::vector<AlignTarget> targets;
    const double near = m_alignDistance;
    auto within = [near](double a, double b) { return std::abs(a - b) <= near; };
    const double right = d.left() + d.width();
    const double bottom = d.top() + d.height();
    const QPointF centre = d.center();
    for (const AlignReference &other : others) {
        if (other.id == draggedId)
            continue;
        const QRectF &o = other.box;
        const QPointF oc = o.center();
        if (within(d.left(), o.left()))
            targets.push_back({kLeft, o.left(), other.id, {}});
        if (within(right, o.left() + o.width()))
            targets.push_back({kRight, o.left() + o.width(), other.id, {}});
        if (within(d.top(), o.top()))
            targets.push_back({kTop, o.top(), other.id, {}});
        if (within(bottom, o.top() + o.height()))
            targets.push_back({kBottom, o.top() + o.height(), other.id, {}});
        if (within(centre.x(), oc.x()))
            targets.push_back({kCenterX, oc.x(), other.id, {}});
        if (within(centre.y(), oc.y()))
            targets.push_back({kCenterY, oc.y(), other.id, {}});
    }
    for (const GuideLine &line : m_guides) {
        const bool vertical = line.direction == kVertical;
        const double p = line.position;
        const double edges[3] = {vertical ? d.left() : d.top(), vertical ? right : bottom,
                                 vertical ? centre.x() : centre.y()};
        const QString types[3] = {vertical ? kLeft : kTop, vertical ? kRight : kBottom, vertical ? kCenterX : kCenterY};
        for (int i = 0; i < 3; ++i) {
            if (within(edges[i], p))
                targets.push_back({types[i], p, {}, line.id});
        }
    }
    return targets;
}

QRectF SmartAlignManager::applyAlignment(const QRectF &box, const AlignTarget &t)
{
    QRectF moved = box;
    if (t.type == kLeft)
        moved.moveLeft(t.value);
    else if (t.type == kRight)
        moved.moveLeft(t.value - box.width());
    else if (t.type == kCenterX)
        moved.moveLeft(t.value - box.width() / 2);
    else if (t.type == kTop)
        moved.moveTop(t.value);
    else if (t.type == kBottom)
        moved.moveTop(t.value - box.height());
    else if (t.type == kCenterY)
        moved.moveTop(t.value - box.height() / 2);
    return moved;
}

QString SmartAlignManager::addGuideLine(double position, const QString &direction)
{
    if (!std::isfinite(position) || (direction != kHorizontal && direction != kVertical))
        return {};
    GuideLine line{m_newGuideId(), position, direction, {}};
    m_guides.push_back(line);
    return line.id;
}

bool SmartAlignManager::removeGuideLine(const QString &id)
{
    return std::erase_if(m_guides, [&](const GuideLine &g) { return g.id == id; }) > 0;
}

std::optional<GuideLine> SmartAlignManager::getGuideLine(const QString &id) const
{
    for (const GuideLine &g : m_guides) {
        if (g.id == id)
            return g;
    }
    return std::nullopt;
}

bool SmartAlignManager::updateGuideLinePosition(const QString &id, double position)
{
    if (!std::isfinite(position))
        return false;
    for (GuideLine &g : m_guides) {
        if (g.id == id) {
            g.position = position;
            return true;
        }
    }
    return false;
}

std::optional<GuideLine> SmartAlignManager::guideLineAt(double pageX, double pageY, double tolerance) const
{
    for (auto it = m_guides.rbegin(); it != m_guides.rend(); ++it) {
        const double along = it->direction == kVertical ? pageX : pageY;
        if (std::abs(along - it->position) <= tolerance)
            return *it;
    }
    return std::nullopt;
}

QJsonArray SmartAlignManager::toJSON() const
{
    QJsonArray list;
    for (const GuideLine &g : m_guides) {
        QJsonObject o{{QStringLiteral("id"), g.id}, {QStringLiteral("position"), g.position},
                      {QStringLiteral("direction"), g.direction}};
        if (!g.color.isEmpty())
            o.insert(QStringLiteral("color"), g.color);
        list.append(o);
    }
    return list;
}

int SmartAlignManager::fromJSON(const QJsonArray &records)
{
    m_guides.clear();
    int skipped = 0;
    for (const QJsonValue &value : records) {
        const QJsonObject o = value.toObject();
        GuideLine g{o.value(QStringLiteral("id")).toString(), o.value(QStringLiteral("position")).toDouble(NAN),
                    o.value(QStringLiteral("direction")).toString(), o.value(QStringLiteral("color")).toString()};
        if (g.id.isEmpty() || !std::isfinite(g.position) || (g.direction != kHorizontal && g.direction != kVertical)) {
            ++skipped;
            continue;
        }
        m_guides.push_back(g);
    }
    return skipped;
}

} // namespace velmora
