#pragma once

#include "core/base/result.h"
#include "scada-server/core/archive/zip_archive.h"
#include "scada-server/core/pages/page_repository.h"

#include <QJsonObject>

namespace velmora::server {

// Page bundles in a zip archive:
//   manifest.json                {format, version, project?, pages: [{dir, group, name, files}]}
//   pages/<n>/page.json          the page record
//   pages/<n>/preview.png, preview_small.png
//   pages/<n>/files/<file name>  page resources (background images)
// Page and folder names live only in the manifest, never in archive paths.
class PageArchive
{
public:
    static QByteArray write(const QList<PageBundle> &bundles, const QJsonObject &project = {});

    struct Contents
    {
        QJsonObject project; // empty for a pages-only archive
        QList<PageBundle> bundles;
    };
    static Result<Contents> read(const QByteArray &zip, const ZipLimits &limits = {});
};

} // namespace velmora::server
