/*
 * Turns pages into JSON files and loads such a file back over the current page. Exports go from
 * the page's toJSON record through pageForm, or straight out in the raw case, and toJsonText and
 * downloadJSON then make text and a file of the result. An import runs the other way: importPage
 * checks size and syntax, loadPageFile merges the file into the page's own record, and the page
 * reads that record back. Import errors pass through importFailure, which both reports them and
 * returns them to the caller.
 */
#include "document/page_export_service.h"

#include "core/base/qt_clock.h"
#include "core/graphics/error_service.h"
#include "core/graphics/graphic_error.h"
#include "core/page/base_page.h"
#include "stores/page_store.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QVariantMap>

namespace velmora {
namespace {

const QString GRAPHICS = QStringLiteral("graphics");

// A scalar as JSON text, through Qt's own number and string formatting.
QByteArray scalarText(const QJsonValue &value)
{
    // QJsonDocument holds only an object or an array at the top, so the scalar is wrapped in an
    // array and the two brackets are cut off again: "[1.5]" becomes "1.5".
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

// Recurses into objects and arrays, appending to `out`. The caller has already written the indent
// or the key before the value, so only inner lines and the closing bracket are indented here. At
// depth 0 members get two spaces and the closing brace none; at depth 1 they get four and two.
void writeValue(QByteArray &out, const QJsonValue &value, int depth)
{
    const QByteArray indent(2 * (depth + 1), ' ');
    const QByteArray closing(2 * depth, ' ');
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        if (object.isEmpty()) {
            out += "{}";
            return;
        }
        out += "{\n";
        for (auto it = object.begin(); it != object.end(); ++it) {
            out += indent + scalarText(it.key()) + ": ";
            writeValue(out, it.value(), depth + 1);
            // The last member must not be followed by a comma, so each step looks one ahead.
            out += std::next(it) == object.end() ? "\n" : ",\n";
        }
        out += closing + '}';
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        if (array.isEmpty()) {
            out += "[]";
            return;
        }
        out += "[\n";
        for (qsizetype i = 0; i < array.size(); ++i) {
            out += indent;
            writeValue(out, array.at(i), depth + 1);
            out += i + 1 == array.size() ? "\n" : ",\n";
        }
        out += closing + ']';
    } else {
        out += scalarText(value);
    }
}

} // namespace

// The store and the clock are held by reference and the error service by pointer, so those passed
// in must outlive this object.
PageExportService::PageExportService(PageStore &store, ErrorService *errors, const Clock *clock) :
    m_store(store),
    m_errors(errors),
    m_clock(clock ? *clock : QtClock::shared())
{
}

BasePage *PageExportService::pageOrCurrent(const QString &pageId) const
{
    return pageId.isEmpty() ? m_store.currentPage() : m_store.page(pageId);
}

// Id and name come from the page itself, the rest from its record. An empty image, application
// type or fit mode gets its default. A width, height or colour missing from the record reads as
// undefined, which QJsonObject does not store, so its key is left out.
QJsonObject PageExportService::pageForm(const BasePage &page)
{
    const QJsonObject record = page.toJSON();
    auto textOr = [&](const char *key, const QString &fallback) {
        const QString value = record.value(QLatin1String(key)).toString();
        return value.isEmpty() ? fallback : value;
    };
    QJsonObject form{{QStringLiteral("id"), page.id()},
                     {QStringLiteral("name"), page.name()},
                     {QStringLiteral("width"), record.value(u"width")},
                     {QStringLiteral("height"), record.value(u"height")},
                     {QStringLiteral("backgroundColor"), record.value(u"backgroundColor")},
                     {QStringLiteral("backgroundImage"), textOr("backgroundImage", QString())},
                     {QStringLiteral("backgroundApplicationType"),
                      textOr("backgroundApplicationType", QStringLiteral("applicationColor"))},
                     {QStringLiteral("backgroundFitMode"), textOr("backgroundFitMode", QStringLiteral("stretch"))}};
    QJsonObject file{{QStringLiteral("version"), QString::fromLatin1(FORMAT_VERSION)}, {QStringLiteral("page"), form}};
    // A list the record lacks is left out rather than written empty, because loadPageFile treats
    // the two differently: missing timers keep those of the target page, an empty array replaces
    // them.
    for (const char *key : {"graphics", "timers", "groups", "dataSource"})
        if (record.contains(QLatin1String(key)))
            file.insert(QLatin1String(key), record.value(QLatin1String(key)));
    return file;
}

Result<QJsonObject> PageExportService::exportPage(const QString &pageId) const
{
    const BasePage *page = pageOrCurrent(pageId);
    if (!page)
        return Result<QJsonObject>::failure(
            ExportError(QStringLiteral("Export failed (JSON): Page not found")).message());
    return pageForm(*page);
}

// The record goes out flat, with no "page" object around its properties; loadPageFile then reads
// the properties from the root.
Result<QJsonObject> PageExportService::exportPageRaw(const QString &pageId) const
{
    const BasePage *page = pageOrCurrent(pageId);
    if (!page)
        return Result<QJsonObject>::failure(
            ExportError(QStringLiteral("Export failed (JSON): Page not found")).message());
    return page->toJSON();
}

// Each entry is a complete page form with its own version. The scene has no "graphics" at its
// root, so loadPageFile refuses it as a whole; a single entry can be loaded.
QJsonObject PageExportService::exportScene() const
{
    QJsonArray pages;
    for (const auto &page : m_store.pages())
        pages.append(pageForm(*page));
    return {{QStringLiteral("version"), QString::fromLatin1(FORMAT_VERSION)}, {QStringLiteral("pages"), pages}};
}

QString PageExportService::pageFileName(const QString &pageId) const
{
    const BasePage *page = pageOrCurrent(pageId);
    const QString name = page && !page->name().isEmpty() ? page->name() : QStringLiteral("scada-page");
    return QStringLiteral("%1-%2.json").arg(name).arg(m_clock.nowMs());
}

QString PageExportService::sceneFileName() const
{
    return QStringLiteral("scada-scene-%1.json").arg(m_clock.nowMs());
}

QByteArray PageExportService::toJsonText(const QJsonObject &object)
{
    QByteArray out;
    writeValue(out, object, 0);
    return out;
}

Status PageExportService::downloadJSON(const QJsonObject &object, const QString &filePath)
{
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failure
    // leaves an existing file as it was. commit() also fails after an earlier write error, which
    // is why the result of write() is not tested here.
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly))
        return Status::failure(file.errorString());
    file.write(toJsonText(object));
    if (!file.commit())
        return Status::failure(file.errorString());
    return {};
}

Status PageExportService::importFailure(const QString &reason)
{
    const ImportError error(QStringLiteral("Import failed: ") + reason);
    (m_errors ? *m_errors : errorService()).handleError(error, QStringLiteral("PageExportService.importPage"));
    return Status::failure(error.message());
}

Status PageExportService::importPage(const QByteArray &jsonText)
{
    // The size is tested before parsing, so an oversized text is never expanded into a document. A
    // text of exactly MAX_IMPORT_BYTES still passes.
    if (jsonText.size() > MAX_IMPORT_BYTES)
        return importFailure(QStringLiteral("File is too large"));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(jsonText, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return importFailure(QStringLiteral("Invalid JSON format: ") + parseError.errorString());
    if (Status loaded = loadPageFile(m_store.currentPage(), document.object()); !loaded)
        return importFailure(loaded.error());
    return {};
}

Status PageExportService::loadPageFile(BasePage *page, const QJsonObject &root)
{
    // Both a version and a "page" object are needed to count as a page form; otherwise the root
    // itself supplies the properties. Graphics, timers, groups and data source are read from the
    // root in either case.
    const bool pageForm = root.contains(u"version") && root.value(u"page").isObject();
    const QJsonObject properties = pageForm ? root.value(u"page").toObject() : root;
    // This test and the next come before the first change to the page, so a refused file leaves it
    // untouched.
    if (!root.value(GRAPHICS).isArray())
        return Status::failure(QStringLiteral("Invalid JSON format: graphics array is required"));
    if (!page)
        return Status::failure(QStringLiteral("No current page found"));

    // Icon, template links, guide lines and timers of the page stay unless the file brings its own.
    QJsonObject record = page->toJSON();
    // Unlike timers, groups do not carry over from the page: a file without a groups array leaves
    // the record without groups.
    record.remove(QStringLiteral("groups"));
    // The file's id is not among the copied keys, so importing does not give the page the id of
    // the page that was exported.
    for (const char *key : {"name", "width", "height", "backgroundColor", "backgroundImage"})
        if (properties.contains(QLatin1String(key)))
            record.insert(QLatin1String(key), properties.value(QLatin1String(key)));
    record.insert(GRAPHICS, root.value(GRAPHICS));
    for (const char *key : {"timers", "groups"})
        if (root.value(QLatin1String(key)).isArray())
            record.insert(QLatin1String(key), root.value(QLatin1String(key)));
    // Presence alone counts here, so a null data source in the file replaces the page's own, while
    // timers or groups that are not arrays are ignored.
    if (root.contains(u"dataSource"))
        record.insert(QStringLiteral("dataSource"), root.value(u"dataSource"));
    if (properties.value(u"backgroundImage").toString().isEmpty() && properties.contains(u"backgroundImage"))
        page->updatePageProperties({{QStringLiteral("backgroundImage"), QJsonValue::Null}});
    // Warnings do not fail the import: they are logged and the caller still gets success.
    const PageLoadReport report = page->importRecord(record);
    if (!report.ok())
        qWarning().noquote() << "[PageExportService] imported with warnings:" << report.warnings.join(u"; ");
    return {};
}

} // namespace velmora
