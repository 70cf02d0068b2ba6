#pragma once

#include "app/route_table.h"

#include <QString>

#include <functional>

namespace velmora {

struct GuardDecision
{
    enum class Kind { Proceed, Redirect, Abort };
    Kind kind = Kind::Proceed;
    QString target; // for Redirect

    static GuardDecision proceed() { return {}; }
    static GuardDecision redirect(const QString &path) { return {Kind::Redirect, path}; }
    static GuardDecision abort() { return {Kind::Abort, {}}; }
};

using GuardCallback = std::function<void(GuardDecision)>;

// One step of the router's asynchronous guard chain. check() calls `done`
// exactly once, at once or later.
class NavigationGuard
{
public:
    virtual ~NavigationGuard() = default;
    virtual void check(const RouteMatch &to, GuardCallback done) = 0;
};

} // namespace velmora
