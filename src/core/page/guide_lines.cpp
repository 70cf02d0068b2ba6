/*
 * Keeps a page's guide lines in one vector in creation order, and turns them into JSON and back.
 * Ids are made unique when a line is added and checked again on load, so lookups and removals by
 * id concern one line. A position must be finite and a direction one of two words; add(),
 * updatePosition() and fromJSON() refuse anything else before the vector is touched by it.
 */
#include "core/page/guide_lines.h"

#include "core/base/ids.h"
#include "core/graphics/graphic_clock.h"

#include <QJsonObject>
#include <QSet>

#include <cmath>

namespace velmora {

namespace {
bool validDirection(const QString &direction)
{
    return direction == QLatin1String("horizontal") || direction == QLatin1String("vertical");
}
} // namespace

QString GuideLineSet::generateId()
{
    // Dividing by 2^32 maps a 32-bit value into [0, 1); 2147483648 gives 0.5, so the id ends in
    // "-0.5".
    const double fraction = double(ids::random32()) / 4294967296.0;
    return QStringLiteral("guide-%1-%2").arg(graphic_clock::nowMs()).arg(fraction, 0, 'g', 16);
}

QString GuideLineSet::add(double position, const QString &direction)
{
    if (!std::isfinite(position) || !validDirection(direction))
        return {};
    QString id = generateId();
    // generateId() does not look at the set, so the clash check has to happen here.
    while (find(id))
        id = generateId();
    m_lines.push_back({id, position, direction, {}});
    return id;
}

bool GuideLineSet::remove(const QString &id)
{
    return std::erase_if(m_lines, [&](const GuideLine &g) { return g.id == id; }) > 0;
}

bool GuideLineSet::updatePosition(const QString &id, double position)
{
    if (!std::isfinite(position))
        return false;
    for (GuideLine &g : m_lines) {
        if (g.id == id) {
            g.position = position;
            return true;
        }
    }
    return false;
}

std::optional<GuideLine> GuideLineSet::find(const QString &id) const
{
    for (const GuideLine &g : m_lines) {
        if (g.id == id)
            return g;
    }
    return std::nullopt;
}

std::optional<GuideLine> GuideLineSet::lineAt(double pageX, double pageY, double tolerance) const
{
    // Walks backwards so that of several lines within reach the one added last wins.
    for (auto it = m_lines.rbegin(); it != m_lines.rend(); ++it) {
        // A vertical line is fixed in x, so pageY plays no part: at position 100 with tolerance 3,
        // pageX 102.5 hits and 103.5 misses.
        const double along = it->isVertical() ? pageX : pageY;
        if (std::abs(along - it->position) <= tolerance)
            return *it;
    }
    return std::nullopt;
}

QJsonArray GuideLineSet::toJSON() const
{
    QJsonArray list;
    for (const GuideLine &g : m_lines) {
        QJsonObject o{{QStringLiteral("id"), g.id},
                      {QStringLiteral("position"), g.position},
                      {QStringLiteral("direction"), g.direction}};
        if (!g.color.isEmpty())
            o.insert(QStringLiteral("color"), g.color);
        list.append(o);
    }
    return list;
}

QStringList GuideLineSet::fromJSON(const QJsonArray &records)
{
    m_lines.clear();
    QStringList problems;
    QSet<QString> seen;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const QJsonObject o = records.at(i).toObject();
        // NAN as the default makes a missing or non-numeric position fail the finite check below,
        // where 0 would pass as a real position.
        GuideLine g{o.value(QStringLiteral("id")).toString(), o.value(QStringLiteral("position")).toDouble(NAN),
                    o.value(QStringLiteral("direction")).toString(), o.value(QStringLiteral("color")).toString()};
        if (g.id.isEmpty() || seen.contains(g.id) || !std::isfinite(g.position) || !validDirection(g.direction)) {
            problems << QStringLiteral("guide line %1 is unusable and was left out").arg(i);
            continue;
        }
        seen.insert(g.id);
        m_lines.push_back(g);
    }
    return problems;
}

} // namespace velmora
