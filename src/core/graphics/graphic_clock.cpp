#include "core/graphics/graphic_clock.h"

#include "core/base/ids.h"
#include "core/base/js_number.h"

#include <QDateTime>

namespace velmora::graphic_clock {

static Clock &clock()
{
    static Clock c;
    return c;
}

void setClock(Clock c)
{
    clock() = std::move(c);
}

qint64 nowMs()
{
    return clock() ? clock()() : QDateTime::currentMSecsSinceEpoch();
}

} // namespace velmora::graphic_clock

namespace velmora {

QString generateGraphicId(const QString &type)
{
    const qint64 now = graphic_clock::nowMs();
    return type + QLatin1Char('-') + js::toBase36(std::uint64_t(std::max<qint64>(now, 0))) + QLatin1Char('-')
           + ids::randomBase36(6);
}

} // namespace velmora
