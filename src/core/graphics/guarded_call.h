#pragma once

#include <QString>

#include <exception>
#include <functional>

namespace velmora {

// Runs one listener or callback so that its failure is logged (as
// "<prefix> <what> <error>") and never reaches the caller or the next listener.
// Answers false when the callback failed.
bool callGuarded(const std::function<void()> &callback, QLatin1StringView prefix, const QString &what);

} // namespace velmora
