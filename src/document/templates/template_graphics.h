#pragma once

#include <QJsonArray>
#include <QJsonObject>

#include <functional>

namespace velmora::template_graphics {

// Template graphics come as graphic records or in a flat, lighter form
// ({type: "rect", x, y, width, fill, ...}, groups with children relative to
// them); both end as graphic records. Template files are outside input: a
// member of the wrong kind falls back to its default, never fails.

// Groups dissolved into their children, each moved by the offsets of the
// groups around it.
QJsonArray flatten(const QJsonArray &graphics, double offsetX = 0, double offsetY = 0);

// One flat graphic as a graphic record; a record that has `config` passes
// unchanged. `newId` makes the id of a node without one.
QJsonObject normalize(const QJsonObject &node, qint64 nowMs, const std::function<QString(const QString &type)> &newId);
QJsonArray normalizeAll(const QJsonArray &flat, qint64 nowMs, const std::function<QString(const QString &type)> &newId);

} // namespace velmora::template_graphics
