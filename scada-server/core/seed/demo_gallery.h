#pragma once

#include <QJsonObject>
#include <QStringList>

namespace velmora::server {

// The demo's "Gallery" page: one graphic of every built-in type, each under
// its name, the tag displays following the tank level and the pump.
struct DemoGallery
{
    static constexpr char PAGE_NAME[] = "Gallery";
    // The built-in types the client ships, by category.
    static const QStringList &types();
    static QJsonObject page(qint64 now, const QString &tagSourceId);
};

} // namespace velmora::server
