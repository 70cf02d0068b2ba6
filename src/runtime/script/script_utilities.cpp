/*
 * Computes the number, colour, alarm and formatting helpers that scripts call as api members.
 * Arguments arrive as QVariant and are read through toNumber, which answers unreadable input with
 * NaN instead of an error. An invalid QVariant counts as an omitted argument, for which orDefault
 * supplies a default where one exists. hostObject wraps the functions as script members and hands
 * formatDate the clock's current time.
 */
#include "runtime/script/script_utilities.h"

#include "core/base/clock.h"
#include "core/base/js_number.h"

#include <QDateTime>

#include <cmath>
#include <limits>

namespace velmora::script_utils {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Only an omitted argument gets the fallback. A null that was passed becomes 0, so formatNumber
// with null decimals uses 0 digits, not 2.
double orDefault(const QVariant &value, double fallback)
{
    return value.isValid() ? toNumber(value) : fallback;
}

// Expects 0 to 255 and pads to two lowercase digits: 127.5 rounds to 128 and gives 80, while 0
// gives 00.
QString hexByte(double value)
{
    return QStringLiteral("%1").arg(int(js::mathRound(value)), 2, 16, QLatin1Char('0'));
}

} // namespace

double toNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return kNaN;
    case QMetaType::Nullptr:
        return 0;
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return 0;
        bool ok = false;
        const double number = text.toDouble(&ok);
        return ok ? number : kNaN;
    }
    default: {
        bool ok = false;
        const double number = value.toDouble(&ok);
        return ok ? number : kNaN;
    }
    }
}

double round(const QVariant &value, const QVariant &decimals)
{
    // Round 3.14159 to 2 decimals: the factor is 100, 314.159 rounds to 314, and the result is
    // 3.14. Negative decimals round to tens or hundreds.
    const double factor = std::pow(10.0, orDefault(decimals, 0));
    return js::mathRound(toNumber(value) * factor) / factor;
}

double clamp(const QVariant &value, const QVariant &min, const QVariant &max)
{
    const double v = toNumber(value), lo = toNumber(min), hi = toNumber(max);
    // Comparisons with NaN are false, so without this test a NaN value clamped to 0..100 would
    // come out as 100.
    if (std::isnan(v) || std::isnan(lo) || std::isnan(hi))
        return kNaN;
    // The lower bound is applied last and wins when the bounds are swapped: clamp(5, 10, 0) gives
    // 10.
    return std::max(lo, std::min(hi, v));
}

double mapRange(const QVariant &value, const QVariant &inMin, const QVariant &inMax, const QVariant &outMin,
                const QVariant &outMax)
{
    const double low = toNumber(inMin);
    // Linear and not clamped: from 0..10 to 0..100, 5 gives 50 and 15 gives 150.
    return toNumber(outMin) + (toNumber(value) - low) / (toNumber(inMax) - low) * (toNumber(outMax) - toNumber(outMin));
}

QString colorForValue(const QVariant &value, const QVariant &min, const QVariant &max)
{
    const double lo = orDefault(min, 0), hi = orDefault(max, 100);
    double ratio = std::max(0.0, std::min(1.0, (toNumber(value) - lo) / (hi - lo)));
    if (std::isnan(ratio))
        ratio = 0; // the language's max/min chain yields NaN here; green is the safe colour
    // Red grows as green shrinks: 25 in 0..100 has ratio 0.25, so red is 64, green is 191 and the
    // result is #40bf00.
    return u'#' + hexByte(ratio * 255) + hexByte((1 - ratio) * 255) + QStringLiteral("00");
}

// Both limits count as alarm, and an omitted low is 0, so a value of 0 then alarms. This is not
// the exact opposite of isGood: a NaN value makes both false.
bool isAlarm(const QVariant &value, const QVariant &high, const QVariant &low)
{
    const double v = toNumber(value);
    return v >= toNumber(high) || v <= orDefault(low, 0);
}

bool isGood(const QVariant &value, const QVariant &high, const QVariant &low)
{
    const double v = toNumber(value);
    return v < toNumber(high) && v > orDefault(low, 0);
}

QString formatNumber(const QVariant &value, const QVariant &decimals)
{
    const double v = toNumber(value);
    if (std::isnan(v))
        return QStringLiteral("NaN");
    return js::toFixed(v, int(orDefault(decimals, 2)));
}

QString formatDate(const QVariant &timestamp, qint64 nowMs)
{
    const qint64 ms = timestamp.isValid() ? qint64(toNumber(timestamp)) : nowMs;
    // UTC keeps the text independent of the machine's time zone.
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

// The formatDate member holds a reference to the clock, so the clock must outlive the returned
// object and its copies.
HostObject hostObject(const Clock &clock)
{
    HostObject api;
    api.platformGlobal(QStringLiteral("Math"), QStringLiteral("Math"))
        .function(QStringLiteral("round"),
                  [](const HostCall &c) -> Result<QVariant> { return QVariant(round(c.arg(0), c.arg(1))); })
        .function(QStringLiteral("clamp"),
                  [](const HostCall &c) -> Result<QVariant> { return QVariant(clamp(c.arg(0), c.arg(1), c.arg(2))); })
        .function(QStringLiteral("mapRange"),
                  [](const HostCall &c) -> Result<QVariant> {
                      return QVariant(mapRange(c.arg(0), c.arg(1), c.arg(2), c.arg(3), c.arg(4)));
                  })
        .function(QStringLiteral("colorForValue"),
                  [](const HostCall &c) -> Result<QVariant> {
                      return QVariant(colorForValue(c.arg(0), c.arg(1), c.arg(2)));
                  })
        .function(QStringLiteral("isAlarm"),
                  [](const HostCall &c) -> Result<QVariant> { return QVariant(isAlarm(c.arg(0), c.arg(1), c.arg(2))); })
        .function(QStringLiteral("isGood"),
                  [](const HostCall &c) -> Result<QVariant> { return QVariant(isGood(c.arg(0), c.arg(1), c.arg(2))); })
        .function(QStringLiteral("formatNumber"),
                  [](const HostCall &c) -> Result<QVariant> { return QVariant(formatNumber(c.arg(0), c.arg(1))); })
        .function(QStringLiteral("formatDate"), [&clock](const HostCall &c) -> Result<QVariant> {
            return QVariant(formatDate(c.arg(0), clock.nowMs()));
        });
    return api;
}

} // namespace velmora::script_utils
