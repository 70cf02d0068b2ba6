#pragma once

#include <QString>

namespace velmora {

// Puts the published backend base in front of server-relative addresses
// ("/uploads/a.png"); absolute, protocol-relative, data: and blob: addresses
// and empty values stay as they are, as does everything when no base is published.
QString resolveBackendResourceUrl(const QString &address, const QString &backendBase);

// Maps a stored asset path onto the client base ("/api/v1"): "/api/vN/..." is
// re-based, a bare path gets the base in front; blob:, data:, http(s) stay.
QString resolveAssetPath(const QString &path, const QString &clientBase);

} // namespace velmora
