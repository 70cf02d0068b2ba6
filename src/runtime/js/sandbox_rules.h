#pragma once

#include <QString>
#include <QStringList>

namespace velmora::sandbox {

// Platform names sandboxed code may read.
const QStringList &allowedGlobals();
// Names sandboxed code may neither read nor assign, even when the run offers them.
const QStringList &blockedGlobals();

bool isAllowed(const QString &name);
bool isBlocked(const QString &name);

// Free-name lookups one run may make before it is stopped.
inline constexpr int MAX_STEPS = 50000;

QString stepLimitMessage();
QString blockedReadMessage(const QString &name);
QString blockedWriteMessage(const QString &name);

} // namespace velmora::sandbox
