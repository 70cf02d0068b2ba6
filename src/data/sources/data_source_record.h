#pragma once

#include <QJsonObject>
#include <QStringList>

namespace velmora {
class Clock;
}

namespace velmora::data::source_record {

// "ds_" + milliseconds in base 36 + "_" + 6 random base-36 characters (the configuration dialog).
QString newDialogId(const Clock &clock);
// "<type>_<milliseconds>_<6 random base-36 characters>" (the quick form of the data panel).
QString newQuickId(const QString &type, const Clock &clock);

// The tag ids a record names: `tagIds`, else `tags` of its properties (else
// its config), else the record's own `tags`.
QStringList extractTagIds(const QJsonObject &source);

// The one mapping from what the editor writes (top-level fields and
// `properties`) to the `config` a driver reads. A record's own non-empty
// `config` is kept and the missing driver settings are filled in around it.
QJsonObject driverConfigFor(const QJsonObject &record);

// The record as stored in a page: no database password, whatever the dialog held.
QJsonObject forStorage(const QJsonObject &record);

} // namespace velmora::data::source_record
