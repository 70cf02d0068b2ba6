#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

// Dotted-path access into JSON records, shared by graphic properties, overlays
// and configuration panels.
namespace velmora::json_path {

QStringList split(const QString &path);

// The value at the path, or Undefined when any step is missing. Sets *failed
// when a step walks into a primitive (a string, number or boolean).
QJsonValue get(const QJsonValue &root, const QStringList &segments, bool *failed = nullptr);

// Assigns the last key, creating missing records on the way. False (nothing
// written) when a step meets a primitive or the path is empty.
bool set(QJsonObject &root, const QStringList &segments, const QJsonValue &value);

// `patch` laid over `base`: records merge key by key, anything else replaces.
QJsonObject deepMerge(const QJsonObject &base, const QJsonObject &patch);

// Copy that drops members named "target" whose value is a record, at any depth
// (they are back-references to the owner and would nest it into itself).
QJsonValue stripObjectTargets(const QJsonValue &value);

} // namespace velmora::json_path
