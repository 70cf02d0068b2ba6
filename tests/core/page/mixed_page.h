/*
 * Builds test data for pages: a factory set up with simple graphic types, and a JSON page record
 * of a chosen size. The record depends only on the count passed in, so two calls with the same
 * count give equal records and tests can compare saves or reload the same page. Register the types
 * on a factory before loading the record into a page that uses it. One type in the record is left
 * unregistered on purpose, which sends part of each larger page through the handling of unknown
 * types.
 */
#pragma once

#include "core/graphics/base_graphic.h"
#include "core/graphics/graphic_factory.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace velmora::testing {

// Plain graphic types for pages built in tests and benchmarks.
inline void registerPlainTypes(GraphicFactory &factory)
{
    // These are the first four entries of the type list in mixedPageRecord; "vendor-gauge" is
    // missing here, and adding it would take away the unknown-type coverage the round-trip test
    // relies on.
    for (const char *type : {"rect", "label", "button", "tag-value"}) {
        GraphicTypeInfo info;
        info.type = QLatin1String(type);
        info.name = info.type;
        info.version = QStringLiteral("1.2.0");
        // The type name is copied into the lambda, because info lives for one pass of the loop
        // while the factory may call the constructor much later.
        info.constructor = [t = info.type](double x, double y, double w, double h) {
            return std::make_shared<BaseGraphic>(t, x, y, w, h);
        };
        factory.registerGraphic(info);
    }
}

// A page record with `count` graphics of mixed types: styles, custom
// properties, events, bindings, nested children, records of an unregistered
// type, and groups over some of them.
inline QJsonObject mixedPageRecord(int count)
{
    // The fifth entry has no registration above, so with plain types alone each index with i % 5
    // == 4 is a graphic of an unknown type: g4, g9, g14 and so on.
    static const char *types[] = {"rect", "label", "button", "tag-value", "vendor-gauge"};
    QJsonArray graphics;
    QJsonArray groups;
    for (int i = 0; i < count; ++i) {
        const QString type = QLatin1String(types[i % 5]);
        const QString id = QStringLiteral("g%1").arg(i);
        // The values vary with i through different moduli, so neighbours differ in several aspects
        // at once. For i = 60, x is 2220 % 1900 = 320, y is 3180 % 1060 = 0, rotation is 4 * 45 =
        // 180 and opacity is 0.5. Graphic 0 is both locked and hidden, since 0 is divisible by 11
        // and by 13.
        QJsonObject config{
            {QStringLiteral("id"), id},
            {QStringLiteral("type"), type},
            {QStringLiteral("name"), QStringLiteral("%1_%2").arg(type).arg(i)},
            {QStringLiteral("geometry"), QJsonObject{{QStringLiteral("x"), (i * 37) % 1900},
                                                     {QStringLiteral("y"), (i * 53) % 1060},
                                                     {QStringLiteral("width"), 20 + i % 80},
                                                     {QStringLiteral("height"), 10 + i % 40},
                                                     {QStringLiteral("rotation"), (i % 8) * 45},
                                                     {QStringLiteral("scale"), 1}}},
            {QStringLiteral("style"), QJsonObject{{QStringLiteral("backgroundColor"), QStringLiteral("#12345678")},
                                                  {QStringLiteral("borderWidth"), i % 3},
                                                  {QStringLiteral("opacity"), 0.5 + (i % 5) / 10.0}}},
            {QStringLiteral("customProps"),
             QJsonObject{{QStringLiteral("text"), QStringLiteral("Value %1 °C").arg(i)},
                         {QStringLiteral("ratio"), i / 7.0},
                         {QStringLiteral("states"),
                          QJsonArray{1, 2,
                                     QJsonObject{
                                         {QStringLiteral("target"),
                                          QJsonObject{{QStringLiteral("fill"), QStringLiteral("#ff0000")}}}}}}}},
            {QStringLiteral("zIndex"), i},
            {QStringLiteral("locked"), i % 11 == 0},
            {QStringLiteral("visible"), i % 13 != 0},
            {QStringLiteral("createdAt"), 1700000000000LL + i},
            {QStringLiteral("updatedAt"), 1700000000000LL + i},
            {QStringLiteral("events"),
             QJsonObject{{QStringLiteral("eventHandlers"),
                          QJsonObject{{QStringLiteral("h1"),
                                       QJsonObject{{QStringLiteral("eventType"), QStringLiteral("click")}}}}}}},
            {QStringLiteral("dataSource"),
             QJsonObject{{QStringLiteral("enabled"), i % 2 == 0},
                         {QStringLiteral("dataField"), QStringLiteral("tags.t%1").arg(i)}}},
        };
        // Index 0 counts too, so even a page of one graphic has a nested child, "g0-c". Multiples
        // of 50 are also multiples of 5, which makes the parent a "rect" here.
        if (i % 50 == 0) {
            config.insert(QStringLiteral("children"),
                          QJsonArray{QJsonObject{{QStringLiteral("id"), QString(id + QStringLiteral("-c"))},
                                                 {QStringLiteral("type"), QStringLiteral("rect")},
                                                 {QStringLiteral("config"),
                                                  QJsonObject{{QStringLiteral("name"), QStringLiteral("child")}}}}});
        }
        // The id and type stand both in the outer record and inside config; keep the two in step
        // when changing either.
        graphics.append(QJsonObject{{QStringLiteral("id"), id},
                                    {QStringLiteral("type"), type},
                                    {QStringLiteral("version"), QStringLiteral("1.2.0")},
                                    {QStringLiteral("config"), config}});
        // The first group appears at i = 99 and holds g98 and g99, so a page of fewer than 100
        // graphics has none and 5000 graphics give 50. Each group pairs a "tag-value" with a
        // "vendor-gauge", which puts an unregistered type into it.
        if (i % 100 == 99) {
            groups.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("group-%1").arg(i)},
                                      {QStringLiteral("name"), QStringLiteral("Group %1").arg(i)},
                                      {QStringLiteral("children"), QJsonArray{QStringLiteral("g%1").arg(i - 1), id}},
                                      {QStringLiteral("parentId"), QJsonValue::Null}});
        }
    }
    // A count of zero or less skips the loop and still gives a complete page record, with empty
    // graphics and groups.
    return {{QStringLiteral("id"), QStringLiteral("page-big")},
            {QStringLiteral("name"), QStringLiteral("Plant overview")},
            {QStringLiteral("width"), 1920},
            {QStringLiteral("height"), 1080},
            {QStringLiteral("backgroundColor"), QStringLiteral("#101820")},
            {QStringLiteral("graphics"), graphics},
            {QStringLiteral("groups"), groups},
            {QStringLiteral("timers"),
             QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("t1")}, {QStringLiteral("interval"), 1000}}}},
            {QStringLiteral("guideLines"),
             QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("l1")},
                                    {QStringLiteral("position"), 200.5},
                                    {QStringLiteral("direction"), QStringLiteral("vertical")}}}}};
}

} // namespace velmora::testing
