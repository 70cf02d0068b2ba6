/*
 * Turns 32-bit random numbers into identifier text. uuidV4() and randomBase36() both draw through
 * random32(), which asks the replaceable process-wide source first and falls back to Qt's global
 * generator while that source is empty. Scoped replacements keep the source they displaced, so
 * nested ones have to end in reverse order.
 */
#include "core/base/ids.h"

#include <QRandomGenerator>

#include <utility>

namespace velmora::ids {

namespace {
RandomSource &source()
{
    static RandomSource s;
    return s;
}
} // namespace

ScopedRandomSource::ScopedRandomSource(RandomSource s) : m_previous(std::exchange(source(), std::move(s))) {}

ScopedRandomSource::~ScopedRandomSource()
{
    source() = std::move(m_previous);
}

std::uint32_t random32()
{
    if (source())
        return source()();
    return QRandomGenerator::global()->generate();
}

QString uuidV4()
{
    unsigned char b[16];
    for (int i = 0; i < 16; i += 4) {
        const std::uint32_t r = random32();
        b[i] = r & 0xff;
        b[i + 1] = (r >> 8) & 0xff;
        b[i + 2] = (r >> 16) & 0xff;
        b[i + 3] = (r >> 24) & 0xff;
    }
    // Fixes the version nibble to 4 and, on the next line, the variant bits to binary 10: 0xff
    // becomes 0x4f here and 0xbf there.
    b[6] = (b[6] & 0x0f) | 0x40;
    b[8] = (b[8] & 0x3f) | 0x80;
    static const char hex[] = "0123456789abcdef";
    QString out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out += QLatin1Char('-');
        out += QLatin1Char(hex[b[i] >> 4]);
        out += QLatin1Char(hex[b[i] & 0xf]);
    }
    return out;
}

QString randomBase36(int count)
{
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    QString out;
    out.reserve(count);
    for (int i = 0; i < count; ++i)
        out += QLatin1Char(digits[random32() % 36]);
    return out;
}

} // namespace velmora::ids
