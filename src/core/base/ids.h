#pragma once

#include <QString>

#include <cstdint>
#include <functional>

namespace velmora::ids {

// Random source used for identifiers, process-wide like the ids it makes.
using RandomSource = std::function<std::uint32_t()>;
std::uint32_t random32();

// Makes `source` the random source until it goes away, then restores the one
// before; tests use it to get stable ids.
class ScopedRandomSource
{
public:
    explicit ScopedRandomSource(RandomSource source);
    ~ScopedRandomSource();
    ScopedRandomSource(const ScopedRandomSource &) = delete;
    ScopedRandomSource &operator=(const ScopedRandomSource &) = delete;

private:
    RandomSource m_previous;
};

// RFC 4122 version-4 UUID, lower case with hyphens.
QString uuidV4();

// `count` random base-36 characters.
QString randomBase36(int count);

} // namespace velmora::ids
