#pragma once

#include "scada-server/core/http/http_message.h"

#include <QString>

namespace velmora::server {

// Serves the graphic plug-in directory (registry.json, per-category
// plugin-manifest.json, plugin-overrides.json, modules and icons) from a folder,
// read-only. Paths that climb out, hide behind symbolic links, or carry encoded
// slashes or NUL are refused.
class PluginDirectory
{
public:
    static constexpr qint64 MAX_FILE_BYTES = 32 * 1024 * 1024;

    PluginDirectory(QString root, QByteArray urlPrefix = "/plugins");

    bool handles(const QByteArray &rawPath) const;
    HttpResponse serve(const HttpRequest &request) const;
    // Creates the folder with an empty registry and overrides when missing.
    void ensureLayout() const;

private:
    QString m_root;
    QByteArray m_prefix;
};

} // namespace velmora::server
