#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <vector>

namespace velmora::value_map {

// A target the editor offers and its mapping types.
struct TargetOption
{
    QString target;
    QStringList mappingTypes;
};

// The editor's default when a caller gives no target list.
std::vector<TargetOption> defaultTargetOptions();
// The targets a built-in value display offers ("tag-value", "tag-variable", "tag-waterpolo").
std::vector<TargetOption> targetOptionsFor(const QString &graphicType);
QStringList mappingTypesOf(const std::vector<TargetOption> &options, const QString &target);

// How the value-map editor builds and changes entries; each answers the new list or entry.
namespace entries {

QJsonObject make(const QString &tagId, const QString &target, const QString &type, double priority = 10);
// The first target no entry uses yet (else the first), with its first mapping type.
QJsonArray add(const QJsonArray &map, const QString &tagId, const std::vector<TargetOption> &options);
// A new entry for the target (its first mapping type) or type, keeping tag and priority.
QJsonObject withTarget(const QJsonObject &entry, const QString &target, const std::vector<TargetOption> &options);
QJsonObject withType(const QJsonObject &entry, const QString &type);
QJsonObject addColorStop(const QJsonObject &entry);
QJsonObject addBand(const QJsonObject &entry);
QJsonObject setBandBlink(const QJsonObject &entry, int band, bool enabled);
// A typed interval below 334 ms, or not a number, becomes 400; above 2000 ms, 2000.
int acceptedBlinkInterval(const QString &typed);
// "linear" entries without a range get {rangeMode: "tag"}.
QJsonArray normalized(const QJsonArray &map);
// "Inherit from Tag" for a liquid-level ball: one threshold band in its water colour.
QJsonArray inheritForWaterBall(const QString &tagId, const QJsonObject &customProps);

} // namespace entries
} // namespace velmora::value_map
