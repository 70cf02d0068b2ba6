#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// The pieces demo pages are made of, in the page file format the client loads.
namespace velmora::server::demo_parts {

struct Box
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// A graphic record; `id` empty: a new unique one.
QJsonObject graphic(const QString &type, const QString &name, Box box, const QJsonObject &customProps, int zIndex,
                    qint64 now, const QString &id = {});
// The same graphic with one more member of its config ("animation", "events", ...).
QJsonObject withConfig(QJsonObject graphic, const QString &key, const QJsonValue &value);
// A 1920 x 1080 page.
QJsonObject page(const QString &name, qint64 idTime, const QString &background, const QJsonArray &graphics);
// Custom properties of a light label (demo pages have a fixed dark background).
QJsonObject label(const QString &text, int fontSize);

// One tag of the live channel that a graphic's text follows.
struct TagField
{
    QString graphicId;
    QString graphicName;
    QString graphicType;
    QString tagId;
    QString tagName;
    QString dataType;
};
// A page's `dataSource` record: one "tag" source over the live channel, a
// variable per tag and a binding that writes each value to the graphic's text.
QJsonObject tagBindings(const QString &pageId, const QString &sourceId, const QList<TagField> &fields);

} // namespace velmora::server::demo_parts
