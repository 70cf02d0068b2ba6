#pragma once

#include <QString>
#include <QVariant>

#include "runtime/js/host_object.h"

// The helper functions user code gets as `api` in filters, drivers and
// expressions (and on ScriptAPI), computed as the script language would.
namespace velmora {
class Clock;
}

namespace velmora::script_utils {

double toNumber(const QVariant &value); // the language's Number(value)

double round(const QVariant &value, const QVariant &decimals = {});
double clamp(const QVariant &value, const QVariant &min, const QVariant &max);
double mapRange(const QVariant &value, const QVariant &inMin, const QVariant &inMax, const QVariant &outMin,
                const QVariant &outMax);
QString colorForValue(const QVariant &value, const QVariant &min = {}, const QVariant &max = {});
bool isAlarm(const QVariant &value, const QVariant &high, const QVariant &low = {});
bool isGood(const QVariant &value, const QVariant &high, const QVariant &low = {});
QString formatNumber(const QVariant &value, const QVariant &decimals = {});
QString formatDate(const QVariant &timestamp, qint64 nowMs);

// The utility functions as script members; `Math` is the run's own math object.
HostObject hostObject(const Clock &clock);

} // namespace velmora::script_utils
