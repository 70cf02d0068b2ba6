#pragma once

#include <QList>
#include <QStringList>

namespace velmora::server {

// Migration steps in order; step i takes the schema from version i to i + 1.
// Never edit a released step: append a new one.
const QList<QStringList> &schemaMigrations();

} // namespace velmora::server
