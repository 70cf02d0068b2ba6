#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

#include <optional>

namespace velmora::realtime {
class WsStore;
}

namespace velmora::data {

// One tag's latest value in the real-time store, for the data panels.
struct TagSnapshot
{
    QString tagId;
    QString tagName;
    QJsonValue currentValue{QJsonValue::Undefined};
    QString quality;       // empty when the tag has no value
    qint64 lastUpdate = 0; // 0 when the tag has no value
};

TagSnapshot readTagSnapshot(const QString &tagId, const QString &tagName, const realtime::WsStore &store);
// Names by position; a missing name is the tag id.
QList<TagSnapshot> readTagSnapshots(const QStringList &tagIds, const QStringList &tagNames,
                                    const realtime::WsStore &store);

// What a source's row in the data panels shows.
struct SourceSummary
{
    std::optional<QString> lastValue;
    std::optional<qint64> updatedAt;
    std::optional<QString> quality;
};

SourceSummary buildSourceSummary(const QJsonObject &source, const QStringList &tagIds, const QStringList &tagNames,
                                 const realtime::WsStore &store);
// The same over snapshots already read (the store is only their origin).
SourceSummary summarise(const QJsonObject &source, const QList<TagSnapshot> &snapshots);

} // namespace velmora::data
