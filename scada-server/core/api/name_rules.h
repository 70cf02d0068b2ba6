#pragma once

#include "scada-server/core/api/api_reply.h"

#include <QString>
#include <QStringList>

namespace velmora::server {

// Checks a user-chosen name that becomes part of a URL or an archive path.
// Refuses empty names, "." and "..", path separators, NUL and control
// characters, surrounding spaces, names longer than 128 characters and `reserved`.
Outcome<void> checkName(const QString &name, const QString &what, const QStringList &reserved = {});

// Project ids: letters, digits, "-", "_" and "." (not leading), at most 64.
Outcome<void> checkProjectId(const QString &id);

// Device codes: a lower-case letter, then up to 63 lower-case letters, digits or "-".
Outcome<void> checkDeviceCode(const QString &code);

// Tag ids (what pages bind to): letters, digits, "-", "_" and "." (not leading), at most 128.
Outcome<void> checkTagId(const QString &id);

// Names that collide with the fixed routes under /projects/{pid}/pages.
const QStringList &reservedPageNames();
// Names that collide with the fixed routes under /projects.
const QStringList &reservedProjectIds();

} // namespace velmora::server
