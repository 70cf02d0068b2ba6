#pragma once

namespace velmora {

// Names one catalogue operation; the generated api:: constants are the only
// values callers need to write.
struct OperationId
{
    const char *group;
    const char *name;
};

} // namespace velmora
