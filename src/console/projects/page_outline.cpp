/*
 * Turns the server's outline reply into a flat list of pages, each tagged with its group, plus the
 * ordered group names. It also builds the editor and preview addresses for a page.
 */
#include "console/projects/page_outline.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>

namespace velmora {

namespace {

// The id goes through QVariant so that a JSON number works as well as a string: 42 becomes "42". A
// missing width or height becomes 0.
PageEntry entryOf(const QJsonObject &summary, const QString &group)
{
    PageEntry e;
    e.name = summary.value(QStringLiteral("name")).toString();
    e.id = summary.value(QStringLiteral("id")).toVariant().toString();
    e.group = group;
    e.width = summary.value(QStringLiteral("width")).toInt();
    e.height = summary.value(QStringLiteral("height")).toInt();
    return e;
}

QString encoded(const QString &text)
{
    // Keeps a name from breaking the address: "A & B" becomes "A%20%26%20B". The result is plain
    // ASCII, so Latin-1 loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

PageOutline PageOutline::fromReply(const QJsonValue &body)
{
    QJsonObject o = body.toObject();
    // Unwraps the envelope if "data" is an object; otherwise the body itself is taken as the
    // outline.
    if (o.value(QStringLiteral("data")).isObject())
        o = o.value(QStringLiteral("data")).toObject();
    PageOutline outline;
    const auto add = [&](const QJsonArray &pages, const QString &group) {
        for (const QJsonValue &p : pages) {
            PageEntry e = entryOf(p.toObject(), group);
            // Pages are looked up by name, so one without a name is dropped.
            if (!e.name.isEmpty())
                outline.pages.append(e);
        }
    };
    add(o.value(QStringLiteral("rootPages")).toArray(), {});
    for (const QJsonValue &g : o.value(QStringLiteral("groups")).toArray()) {
        const QString name = g.toObject().value(QStringLiteral("name")).toString();
        // A repeated group name is skipped together with its pages.
        if (name.isEmpty() || outline.groups.contains(name))
            continue;
        outline.groups.append(name);
        add(g.toObject().value(QStringLiteral("pages")).toArray(), name);
    }
    const QJsonValue total = o.value(QStringLiteral("totalPageCount"));
    // Without a numeric total, the pages actually kept are counted.
    outline.totalPageCount = total.isDouble() ? total.toInt() : int(outline.pages.size());
    return outline;
}

QList<PageEntry> PageOutline::pagesIn(const QString &group) const
{
    QList<PageEntry> found;
    for (const PageEntry &p : pages) {
        if (p.group == group)
            found.append(p);
    }
    return found;
}

namespace page_routes {

QString editor(const QString &projectId, const PageEntry &page)
{
    return QStringLiteral("/editor/") + encoded(projectId) + QStringLiteral("?page=") + encoded(page.name);
}

QString preview(const QString &projectId, const PageEntry &page)
{
    QString path = QStringLiteral("/system/preview/") + encoded(page.name) + QStringLiteral("?projectId=")
                   + encoded(projectId);
    // Optional parts are added when known: "/system/preview/Home?projectId=p1&group=A".
    if (!page.group.isEmpty())
        path += QStringLiteral("&group=") + encoded(page.group);
    if (!page.id.isEmpty())
        path += QStringLiteral("&pageId=") + encoded(page.id);
    return path;
}

} // namespace page_routes

} // namespace velmora
