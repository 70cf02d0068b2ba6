/*
 * Carries copied graphics between editor windows as versioned JSON under a private MIME type.
 * publish() gives each copy a fresh serial, and newerThan() compares that serial with the window's
 * own to tell a foreign copy from its own. decode() checks what it reads and gives nothing when
 * the version or the records do not fit.
 */
#include "editor/workspace/system_graphic_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QUuid>

namespace velmora::system_graphic_clipboard {

namespace {

constexpr int FORMAT_VERSION = 1;

// Keeps, in their order, the records that are objects with a string "type" and drops the others
// without failing the whole paste.
QJsonArray graphicRecords(const QJsonArray &records)
{
    QJsonArray kept;
    for (const QJsonValue &record : records) {
        if (record.isObject() && record.toObject().value(QLatin1String("type")).isString())
            kept.append(record);
    }
    return kept;
}

} // namespace

QByteArray encode(const GraphicClipboard &clipboard)
{
    const QJsonObject content{
        {QStringLiteral("version"), FORMAT_VERSION},
        {QStringLiteral("serial"), clipboard.serial},
        {QStringLiteral("records"), clipboard.records},
        {QStringLiteral("sourceIds"), QJsonArray::fromStringList(clipboard.sourceIds)},
        {QStringLiteral("sourcePageId"), clipboard.sourcePageId},
        {QStringLiteral("isGroupCopy"), clipboard.isGroupCopy},
        {QStringLiteral("groupName"), clipboard.groupName},
    };
    return QJsonDocument(content).toJson(QJsonDocument::Compact);
}

std::optional<GraphicClipboard> decode(const QByteArray &data)
{
    const QJsonObject content = QJsonDocument::fromJson(data).object();
    // Broken JSON ends here too: it parses to an empty object, whose version reads as 0 and not 1.
    if (content.value(QLatin1String("version")).toInt() != FORMAT_VERSION)
        return std::nullopt;
    GraphicClipboard clipboard;
    clipboard.records = graphicRecords(content.value(QLatin1String("records")).toArray());
    if (clipboard.records.isEmpty())
        return std::nullopt;
    // encode() does not write the mode, so it is set here whatever the source window did.
    clipboard.mode = QStringLiteral("copy");
    clipboard.serial = content.value(QLatin1String("serial")).toString();
    clipboard.sourcePageId = content.value(QLatin1String("sourcePageId")).toString();
    for (const QJsonValue &id : content.value(QLatin1String("sourceIds")).toArray())
        clipboard.sourceIds << id.toString();
    clipboard.isGroupCopy = content.value(QLatin1String("isGroupCopy")).toBool();
    clipboard.groupName = content.value(QLatin1String("groupName")).toString();
    return clipboard;
}

GraphicClipboard publish(GraphicClipboard clipboard)
{
    if (clipboard.isEmpty())
        return clipboard;
    // Must come before encode(), so that the system clipboard and the returned copy carry the same
    // serial.
    clipboard.serial = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (QClipboard *system = QGuiApplication::clipboard()) {
        auto *mime = new QMimeData;
        mime->setData(QLatin1String(MIME_TYPE), encode(clipboard));
        mime->setText(QString::fromUtf8(QJsonDocument(clipboard.records).toJson(QJsonDocument::Indented)));
        // QClipboard takes ownership of the mime data, so it is not deleted here.
        system->setMimeData(mime);
    }
    return clipboard;
}

std::optional<GraphicClipboard> newerThan(const GraphicClipboard &current)
{
    const QClipboard *system = QGuiApplication::clipboard();
    const QMimeData *mime = system ? system->mimeData() : nullptr;
    if (!mime || !mime->hasFormat(QLatin1String(MIME_TYPE)))
        return std::nullopt;
    std::optional<GraphicClipboard> found = decode(mime->data(QLatin1String(MIME_TYPE)));
    // Serials are random and have no order: "newer" means a different serial, not a later time.
    if (!found || found->serial == current.serial)
        return std::nullopt;
    return found;
}

} // namespace velmora::system_graphic_clipboard
