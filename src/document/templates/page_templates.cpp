/*
 * Turns a template record into a new page of the project and, the other way round, a page into the
 * content a template stores. createPage() adds a page, makes it current, sets its properties and
 * then imports the graphics after flattening and normalising them. templateContentOf() gives back
 * pageConfig and graphics under the keys that createPage() reads and saveAsTemplate() stores.
 */
#include "document/templates/page_templates.h"

#include "core/base/ids.h"
#include "document/project_document.h"
#include "document/templates/template_graphics.h"
#include "stores/page_store.h"

#include <QJsonArray>

namespace velmora::page_templates {
namespace {

QString graphicId(const QString &type, qint64 nowMs)
{
    // nowMs is the same for a whole page, so the random part is what separates two graphics of one
    // type.
    return QStringLiteral("%1-%2-%3").arg(type).arg(nowMs).arg(ids::randomBase36(6));
}

} // namespace

Result<PageLoadReport> createPage(ProjectDocument &document, PageStore &store, const QJsonObject &pageTemplate,
                                  bool reference, const QString &defaultName, qint64 nowMs)
{
    const QString name = pageTemplate.value(u"name").toString().trimmed();
    // The page count tells whether addPage() worked; without this check back() could pick an older
    // page and change that one instead.
    const size_t before = store.pages().size();
    document.addPage(name.isEmpty() ? defaultName : name);
    if (store.pages().size() == before)
        return Result<PageLoadReport>::failure(QStringLiteral("The page could not be added"));
    BasePage &page = *store.pages().back();
    store.setCurrentPage(page.id());

    const QJsonObject config = pageTemplate.value(u"pageConfig").toObject();
    QJsonObject properties;
    for (const char *key : {"width", "height"}) {
        // A missing, non-numeric or non-positive size is not passed on to the page.
        if (config.value(QLatin1String(key)).toDouble() > 0)
            properties.insert(QLatin1String(key), config.value(QLatin1String(key)).toDouble());
    }
    if (config.value(u"backgroundColor").isString())
        properties.insert(QStringLiteral("backgroundColor"), config.value(u"backgroundColor").toString());
    if (reference) {
        properties.insert(QStringLiteral("templateId"), pageTemplate.value(u"id").toString());
        properties.insert(QStringLiteral("templateMode"), QStringLiteral("reference"));
    }
    page.applyPageProperties(properties);
    // Groups have to be flattened first, since normalize() does not descend into children.
    const QJsonArray flat = template_graphics::flatten(pageTemplate.value(u"graphics").toArray());
    const PageLoadReport report = page.importGraphics(template_graphics::normalizeAll(
        flat, nowMs, [nowMs](const QString &type) { return graphicId(type, nowMs); }));
    page.markDirty();
    return report;
}

QJsonObject templateContentOf(const BasePage &page)
{
    const QJsonObject record = page.toJSON();
    // A missing or non-positive size falls back to 1920 by 1080, so the template holds one that
    // createPage() accepts.
    const auto positive = [&](const char *key, double fallback) {
        const double v = record.value(QLatin1String(key)).toDouble();
        return v > 0 ? v : fallback;
    };
    QJsonArray graphics;
    for (const GraphicPtr &g : page.graphics())
        graphics.append(g->toJSON());
    return {{"pageConfig", QJsonObject{{"width", positive("width", 1920)},
                                       {"height", positive("height", 1080)},
                                       {"backgroundColor", record.value(u"backgroundColor").toString(QStringLiteral("#808080"))},
                                       {"layout", "free"}}},
            {"graphics", graphics}};
}

} // namespace velmora::page_templates
