#pragma once

#include <QJsonArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace velmora {

// A user guide line. Its position is always in page units, so it stays on
// the same page coordinate at every zoom.
struct GuideLine
{
    QString id;
    double position = 0;
    QString direction; // "horizontal" | "vertical"
    QString color;
    bool isVertical() const { return direction == QLatin1String("vertical"); }
    bool operator==(const GuideLine &) const = default;
};

// The guide lines a page saves with its record, in creation order.
class GuideLineSet
{
public:
    // "guide-" + milliseconds + "-" + a random fraction.
    static QString generateId();

    // The new line's id; empty (nothing added) for a bad direction or position.
    QString add(double position, const QString &direction);
    bool remove(const QString &id);
    void clear() { m_lines.clear(); }
    bool updatePosition(const QString &id, double position);
    std::optional<GuideLine> find(const QString &id) const;
    const std::vector<GuideLine> &all() const { return m_lines; }
    bool isEmpty() const { return m_lines.empty(); }
    // The top-most line within `tolerance` page units of a page point.
    std::optional<GuideLine> lineAt(double pageX, double pageY, double tolerance) const;

    QJsonArray toJSON() const;
    // Replaces the lines; entries that cannot be used (no id, bad direction,
    // non-finite position, repeated id) are left out and each named in the answer.
    QStringList fromJSON(const QJsonArray &records);

private:
    std::vector<GuideLine> m_lines;
};

} // namespace velmora
