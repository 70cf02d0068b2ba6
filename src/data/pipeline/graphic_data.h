#pragma once

#include <QJsonObject>
#include <QJsonValue>

namespace velmora::data {

struct VariableRecord;

// What a filter hands on: a data point {tagId, value, quality, ...} or a data
// list {columns, rows, totalCount}.
namespace graphic_data {

bool isDataPoint(const QJsonValue &value);
bool isDataList(const QJsonValue &value);

// The data point of a raw value, described by the tag's variable when it has one.
QJsonObject defaultDataPoint(const QJsonValue &raw, const QString &tagId, const QString &quality,
                             const VariableRecord *variable, qint64 now);

// `res` of a filter script: the tag and what its variable says about it.
QJsonObject filterContext(const QString &tagId, const QString &quality, const VariableRecord *variable);

// Whether `next` differs from `previous` as the pipeline's change detection sees it.
bool differs(const QJsonValue &previous, const QJsonValue &next);

} // namespace graphic_data

} // namespace velmora::data
