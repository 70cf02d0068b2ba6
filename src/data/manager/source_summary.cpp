/*
 * Reduces the latest real-time values of a source's tags to the short texts of one row. Snapshots
 * are read from the store first and summarised afterwards, so the summary step needs no store. A
 * tag the store does not hold still yields a snapshot with an undefined value, empty quality and
 * zero time, and the summary handles each of those markers separately.
 */
#include "data/manager/source_summary.h"

#include "data/realtime/ws_store.h"

namespace velmora::data {

namespace {

// The limit includes the three dots: at 60, a text of 61 characters becomes its first 57 plus the
// dots, while one of 60 stays whole.
QString shortened(const QString &text, int limit)
{
    return text.size() > limit ? text.left(limit - 3) + QStringLiteral("...") : text;
}

QString valueText(const TagSnapshot &snapshot)
{
    if (snapshot.currentValue.isUndefined() || snapshot.currentValue.isNull())
        return QStringLiteral("—");
    return realtime::formatValue(snapshot.currentValue, 2);
}

} // namespace

TagSnapshot readTagSnapshot(const QString &tagId, const QString &tagName, const realtime::WsStore &store)
{
    TagSnapshot snapshot{tagId, tagName.isEmpty() ? tagId : tagName, QJsonValue::Undefined, {}, 0};
    const auto entry = store.tagValues().constFind(tagId);
    if (entry != store.tagValues().cend()) {
        snapshot.currentValue = entry->value;
        snapshot.quality = entry->quality;
        snapshot.lastUpdate = entry->timestamp;
    }
    return snapshot;
}

QList<TagSnapshot> readTagSnapshots(const QStringList &tagIds, const QStringList &tagNames,
                                    const realtime::WsStore &store)
{
    QList<TagSnapshot> snapshots;
    for (qsizetype i = 0; i < tagIds.size(); ++i)
        snapshots.append(readTagSnapshot(tagIds.at(i), tagNames.value(i), store));
    return snapshots;
}

SourceSummary buildSourceSummary(const QJsonObject &source, const QStringList &tagIds, const QStringList &tagNames,
                                 const realtime::WsStore &store)
{
    // Without tags the summary stays wholly unset, so even an api source gets no URL here.
    if (tagIds.isEmpty())
        return {};
    return summarise(source, readTagSnapshots(tagIds, tagNames, store));
}

SourceSummary summarise(const QJsonObject &source, const QList<TagSnapshot> &snapshots)
{
    SourceSummary summary;
    if (snapshots.isEmpty())
        return summary;
    const QString type = source.value(QLatin1String("type")).toString();
    if (type == QLatin1String("static")) {
        QStringList parts;
        for (const TagSnapshot &snapshot : snapshots)
            parts.append(snapshot.tagName + QStringLiteral(": ") + valueText(snapshot));
        const QString text = shortened(parts.join(QStringLiteral("; ")), 60);
        if (!text.isEmpty())
            summary.lastValue = text;
    } else if (type == QLatin1String("tag") || type == QLatin1String("device")) {
        QStringList parts;
        for (const TagSnapshot &snapshot : snapshots)
            parts.append(valueText(snapshot));
        summary.lastValue = shortened(parts.join(QStringLiteral(", ")), 60);
    } else if (type == QLatin1String("api")) {
        // The top-level url wins over properties.url; when both are missing, lastValue becomes an
        // empty string rather than staying unset.
        QString url = source.value(QLatin1String("url")).toString();
        if (url.isEmpty())
            url = source.value(QLatin1String("properties")).toObject().value(QLatin1String("url")).toString();
        summary.lastValue = shortened(url, 40);
    }
    // The newest time wins and 0 is skipped: times 0, 1700 and 1500 give 1700, and all zeros leave
    // updatedAt unset.
    for (const TagSnapshot &snapshot : snapshots) {
        if (snapshot.lastUpdate > 0 && (!summary.updatedAt || snapshot.lastUpdate > *summary.updatedAt))
            summary.updatedAt = snapshot.lastUpdate;
    }
    // The first quality other than good wins, and empty ones are passed over: empty, good, bad,
    // uncertain gives bad. With no quality at all it stays unset.
    for (const TagSnapshot &snapshot : snapshots) {
        if (snapshot.quality.isEmpty())
            continue;
        if (!summary.quality) {
            summary.quality = snapshot.quality;
            if (snapshot.quality != QLatin1String("good"))
                break;
            continue;
        }
        if (snapshot.quality != QLatin1String("good")) {
            summary.quality = snapshot.quality;
            break;
        }
    }
    return summary;
}

} // namespace velmora::data
