/*
 * Reads the time through one process-wide clock pointer, with QtClock as the fallback when it is
 * null, and builds graphic ids from it. Overrides save the pointer they found, so nested ones must
 * end in reverse order.
 */
#include "core/graphics/graphic_clock.h"

#include "core/base/ids.h"
#include "core/base/js_number.h"
#include "core/base/qt_clock.h"

namespace velmora::graphic_clock {

static const Clock *&current()
{
    static const Clock *clock = nullptr;
    return clock;
}

qint64 nowMs()
{
    const Clock *clock = current();
    return clock ? clock->nowMs() : QtClock::shared().nowMs();
}

ScopedClockOverride::ScopedClockOverride(const Clock &clock) : m_previous(current())
{
    current() = &clock;
}

ScopedClockOverride::~ScopedClockOverride()
{
    current() = m_previous;
}

} // namespace velmora::graphic_clock

namespace velmora {

QString generateGraphicId(const QString &type)
{
    const qint64 now = graphic_clock::nowMs();
    // A negative time becomes 0, as the unsigned cast would wrap it to a huge number.
    return type + QLatin1Char('-') + js::toBase36(std::uint64_t(std::max<qint64>(now, 0))) + QLatin1Char('-')
           + ids::randomBase36(6);
}

} // namespace velmora
