#pragma once

#include <QString>

namespace velmora {
class Clock;
}

namespace velmora::graphic_clock {

// Wall-clock milliseconds since the Unix epoch used for graphic times and copied
// ids. Graphics are made in too many places to carry a clock each, so this
// reads a process-wide one that tests replace for a scope.
qint64 nowMs();

// Makes `clock` the graphic clock until it goes away, then restores the one before.
class ScopedClockOverride
{
public:
    explicit ScopedClockOverride(const Clock &clock);
    ~ScopedClockOverride();
    ScopedClockOverride(const ScopedClockOverride &) = delete;
    ScopedClockOverride &operator=(const ScopedClockOverride &) = delete;

private:
    const Clock *m_previous;
};

} // namespace velmora::graphic_clock

namespace velmora {
// The id of a copied graphic: type, "-", time in base 36, "-", six random base-36 characters.
QString generateGraphicId(const QString &type);
} // namespace velmora
