/*
 * Turns stored addresses into ones that can be requested, by text work alone and without any
 * network access. Both resolvers strip trailing slashes from the base before joining, so the joint
 * gets a single slash.
 */
#include "api/rest/resource_urls.h"

#include <QRegularExpression>

namespace velmora {

namespace {

bool hasScheme(const QString &address)
{
    // Anchored at the start, so a colon later on, as in "/a:b.png", does not count as a scheme.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    return scheme.match(address).hasMatch();
}

QString withoutTrailingSlashes(QString s)
{
    while (s.endsWith(u'/'))
        s.chop(1);
    return s;
}

} // namespace

QString resolveBackendResourceUrl(const QString &address, const QString &backendBase)
{
    if (address.isEmpty() || hasScheme(address) || address.startsWith(u"//") || !address.startsWith(u'/'))
        return address;
    const QString base = withoutTrailingSlashes(backendBase);
    // A base of "/" is empty once stripped and leaves the address alone; "/srv//" with
    // "/uploads/a.png" gives "/srv/uploads/a.png".
    return base.isEmpty() ? address : base + address;
}

QString resolveAssetPath(const QString &path, const QString &clientBase)
{
    if (path.startsWith(u"blob:") || path.startsWith(u"data:") || path.startsWith(u"http://")
        || path.startsWith(u"https://"))
        return path;
    const QString base = withoutTrailingSlashes(clientBase);
    static const QRegularExpression versioned(QStringLiteral("^/api/v\\d+/"));
    const auto m = versioned.match(path);
    // The match includes the slash after the version, so one is put back: "/api/v2/x.png" on base
    // "/api/v1/" keeps "x.png" and becomes "/api/v1/x.png".
    if (m.hasMatch())
        return base + u'/' + path.mid(m.capturedLength());
    if (path.startsWith(u'/'))
        return base + path;
    return base + u'/' + path;
}

} // namespace velmora
