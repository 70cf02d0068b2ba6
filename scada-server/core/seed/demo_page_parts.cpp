/*
 * Building blocks for the demo pages, each returning plain JSON and keeping no state. graphic()
 * wraps one element, label() supplies the custom properties of a text, and page() puts finished
 * graphics into a page with default settings. tagBindings() then links graphics to tags by their
 * ids, so a graphic that shows a tag needs an id its caller knows.
 */
#include "scada-server/core/seed/demo_page_parts.h"

#include <QUuid>

namespace velmora::server::demo_parts {

// An empty `givenId` gets a fresh UUID. Pass an id when something else, such as a tag binding, has
// to refer to the graphic; otherwise read it from the returned object.
QJsonObject graphic(const QString &type, const QString &name, Box box, const QJsonObject &customProps, int zIndex,
                    qint64 now, const QString &givenId)
{
    const QString id = givenId.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : givenId;
    // A complete record with neutral defaults: no rotation, scale 1, in no group, visible and
    // unlocked. `now` serves as both creation and update time.
    const QJsonObject config{{QStringLiteral("id"), id},
                             {QStringLiteral("type"), type},
                             {QStringLiteral("name"), name},
                             {QStringLiteral("geometry"), QJsonObject{{QStringLiteral("x"), box.x},
                                                                      {QStringLiteral("y"), box.y},
                                                                      {QStringLiteral("width"), box.width},
                                                                      {QStringLiteral("height"), box.height},
                                                                      {QStringLiteral("rotation"), 0},
                                                                      {QStringLiteral("scale"), 1}}},
                             {QStringLiteral("style"), QJsonObject()},
                             {QStringLiteral("isGroup"), false},
                             {QStringLiteral("groupId"), QJsonValue()},
                             {QStringLiteral("groupMembers"), QJsonArray()},
                             {QStringLiteral("customProps"), customProps},
                             {QStringLiteral("locked"), false},
                             {QStringLiteral("visible"), true},
                             {QStringLiteral("disabled"), false},
                             {QStringLiteral("zIndex"), zIndex},
                             {QStringLiteral("createdAt"), now},
                             {QStringLiteral("updatedAt"), now}};
    // The id and type stand both here and inside `config`; whoever changes one has to change the
    // other.
    return {{QStringLiteral("id"), id},
            {QStringLiteral("type"), type},
            {QStringLiteral("version"), QStringLiteral("0.1.0")},
            {QStringLiteral("config"), config}};
}

// Returns a changed copy and adds the key if it is not there yet.
QJsonObject withConfig(QJsonObject graphic, const QString &key, const QJsonValue &value)
{
    // toObject() yields a copy, so the edited config must be put back, or the change would be
    // lost.
    QJsonObject config = graphic.value(QStringLiteral("config")).toObject();
    config.insert(key, value);
    graphic.insert(QStringLiteral("config"), config);
    return graphic;
}

// The id is "page-" followed by `idTime`, so pages built with the same value would share an id.
// Callers keep them apart with offsets, as the gallery does with now + 5. The size starts at 1920
// by 1080, and a caller that needs more room overwrites it, as the gallery does with its height.
QJsonObject page(const QString &name, qint64 idTime, const QString &background, const QJsonArray &graphics)
{
    return {{QStringLiteral("id"), QStringLiteral("page-%1").arg(idTime)},
            {QStringLiteral("name"), name},
            {QStringLiteral("width"), 1920},
            {QStringLiteral("height"), 1080},
            {QStringLiteral("scale"), 100},
            {QStringLiteral("fitMode"), QStringLiteral("auto")},
            {QStringLiteral("backgroundColor"), background},
            {QStringLiteral("themeColors"), QJsonObject{{QStringLiteral("primary"), QStringLiteral("#409EFF")},
                                                        {QStringLiteral("secondary"), QStringLiteral("#606266")},
                                                        {QStringLiteral("success"), QStringLiteral("#67C23A")},
                                                        {QStringLiteral("warning"), QStringLiteral("#E6A23C")},
                                                        {QStringLiteral("error"), QStringLiteral("#F56C6C")}}},
            {QStringLiteral("layout"),
             QJsonObject{{QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                         {QStringLiteral("type"), QStringLiteral("free")},
                         {QStringLiteral("properties"), QJsonObject()}}},
            {QStringLiteral("graphics"), graphics},
            {QStringLiteral("groups"), QJsonArray()},
            {QStringLiteral("timers"), QJsonArray()},
            {QStringLiteral("guideLines"), QJsonArray()}};
}

// A colour that no theme ever used as its text colour, so it never follows the theme.
QJsonObject label(const QString &text, int fontSize)
{
    return {{QStringLiteral("text"), text},
            {QStringLiteral("fontSize"), fontSize},
            {QStringLiteral("textColor"), QStringLiteral("#EEF2F6FF")}};
}

// Gives one variable per distinct tag but one binding per field. The gallery's six fields follow
// four tags, three of them tank1.level, which makes four variables and six bindings.
QJsonObject tagBindings(const QString &pageId, const QString &sourceId, const QList<TagField> &fields)
{
    QJsonArray tagIds, tagNames, dataTypes, variables, bindings;
    for (const TagField &f : fields) {
        // Only the first field with a tag adds it, so that field's tag name and data type are the
        // ones kept. The three lists grow together: the same index in each means the same tag.
        if (!tagIds.contains(f.tagId)) {
            tagIds.append(f.tagId);
            tagNames.append(f.tagName);
            dataTypes.append(f.dataType);
            variables.append(QJsonObject{{QStringLiteral("tagId"), f.tagId},
                                         {QStringLiteral("tagName"), f.tagName},
                                         {QStringLiteral("dataSourceId"), sourceId},
                                         {QStringLiteral("dataType"), f.dataType}});
        }
        // Outside the check above, because every graphic needs its own binding even when its tag
        // is already known. The tag's value goes to the graphic's `text` property, whatever its
        // type.
        bindings.append(QJsonObject{{QStringLiteral("graphicId"), f.graphicId},
                                    {QStringLiteral("graphicName"), f.graphicName},
                                    {QStringLiteral("graphicType"), f.graphicType},
                                    {QStringLiteral("tagId"), f.tagId},
                                    {QStringLiteral("propertyPath"), QStringLiteral("config.customProps.text")}});
    }
    // The variables refer to this source through `sourceId`, so both must carry the same id.
    const QJsonObject source{{QStringLiteral("id"), sourceId},
                             {QStringLiteral("name"), QStringLiteral("Plant tags")},
                             {QStringLiteral("type"), QStringLiteral("tag")},
                             {QStringLiteral("enabled"), true},
                             {QStringLiteral("properties"), QJsonObject{{QStringLiteral("tagIds"), tagIds},
                                                                        {QStringLiteral("tagNames"), tagNames},
                                                                        {QStringLiteral("dataTypes"), dataTypes}}}};
    return {{QStringLiteral("pageId"), pageId},
            {QStringLiteral("dataSources"), QJsonArray{source}},
            {QStringLiteral("variables"), variables},
            {QStringLiteral("graphicBindings"), bindings}};
}

} // namespace velmora::server::demo_parts
