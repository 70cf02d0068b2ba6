/*
 * Reads and writes the data source binding stored on a graphic. Binding and unbinding both read
 * the current record, alter a few fields and pass it to setBindingRecord(), which writes through
 * the page's updateGraphic() and only when something differs. A missing graphic is reported as a
 * failure.
 */
#include "core/page/page_bindings.h"

#include "core/graphics/base_graphic.h"
#include "core/graphics/graphic_clock.h"
#include "core/page/base_page.h"

namespace velmora::page_bindings {

std::optional<BindingRecord> bindingRecord(const BasePage &page, const QString &graphicId)
{
    const GraphicPtr graphic = page.findGraphicById(graphicId);
    if (!graphic)
        return std::nullopt;
    // A graphic without a data source gives a record built from an empty object, so nullopt means
    // only that the graphic was not found.
    return BindingRecord::fromJson(graphic->dataSource().value_or(QJsonObject()));
}

Status setBindingRecord(BasePage &page, const QString &graphicId, const BindingRecord &record)
{
    const GraphicPtr graphic = page.findGraphicById(graphicId);
    if (!graphic)
        return Status::failure(QStringLiteral("Graphic not found with id: %1").arg(graphicId));
    QJsonObject json = record.toJson();
    // A graphic update merges the record, so a cleared optional text must be
    // written to replace the stored one.
    const QJsonObject stored = graphic->dataSource().value_or(QJsonObject());
    // If the stored record has a "filterScript" and the new JSON lacks that key, an empty string
    // is written for it; without this the merge would keep the old script.
    for (const char *key : {"propertyPath", "filterScript", "driverScript"}) {
        const QLatin1String k(key);
        if (stored.contains(k) && !json.contains(k))
            json.insert(k, QString());
    }
    if (stored == json)
        return {};
    return page.updateGraphic(graphicId, {{QStringLiteral("dataSource"), json}});
}

Status bindDataSource(BasePage &page, const QString &graphicId, const QString &type, const QString &dataSourceId)
{
    std::optional<BindingRecord> record = bindingRecord(page, graphicId);
    if (!record)
        return Status::failure(QStringLiteral("Graphic not found with id: %1").arg(graphicId));
    record->type = type;
    record->dataSource = dataSourceId;
    record->enabled = true;
    // An existing positive timestamp is kept when the graphic is bound again.
    if (record->timestamp <= 0)
        record->timestamp = double(graphic_clock::nowMs());
    return setBindingRecord(page, graphicId, *record);
}

Status unbindDataSource(BasePage &page, const QString &graphicId)
{
    std::optional<BindingRecord> record = bindingRecord(page, graphicId);
    if (!record)
        return Status::failure(QStringLiteral("Graphic not found with id: %1").arg(graphicId));
    // Only these two fields change; the type and the scripts stay in the record for a later
    // binding.
    record->enabled = false;
    record->dataSource.clear();
    return setBindingRecord(page, graphicId, *record);
}

} // namespace velmora::page_bindings
