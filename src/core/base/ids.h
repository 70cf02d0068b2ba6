#pragma once

#include <QString>

#include <cstdint>
#include <functional>

namespace velmora::ids {

// Random source used for identifiers; tests replace it to get stable ids.
using RandomSource = std::function<std::uint32_t()>;
void setRandomSource(RandomSource source); // empty restores the system source
std::uint32_t random32();

// RFC 4122 version-4 UUID, lower case with hyphens.
QString uuidV4();

// `count` random base-36 characters.
QString randomBase36(int count);

} // namespace velmora::ids
