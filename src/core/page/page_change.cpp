/*
 * Compares two records of one graphic and reports as flags which aspects differ. It looks at the
 * "config" objects and the top-level "type"; known keys set their own flag, and whatever else
 * differs in those counts as content.
 */
#include "core/page/page_change.h"

namespace velmora {

PageChange::Flags PageChange::flagsBetween(const QJsonObject &before, const QJsonObject &after)
{
    const QJsonObject a = before.value(QLatin1String("config")).toObject();
    const QJsonObject b = after.value(QLatin1String("config")).toObject();
    // A missing key reads as undefined, which is unequal to an explicit null, so adding a null
    // "groupId" still sets Group.
    const auto differs = [&](const char *key) { return a.value(QLatin1String(key)) != b.value(QLatin1String(key)); };
    Flags flags;
    const QJsonObject ga = a.value(QLatin1String("geometry")).toObject();
    const QJsonObject gb = b.value(QLatin1String("geometry")).toObject();
    const auto geometryDiffers = [&](const char *key) {
        return ga.value(QLatin1String(key)) != gb.value(QLatin1String(key));
    };
    if (geometryDiffers("x") || geometryDiffers("y"))
        flags |= Position;
    if (geometryDiffers("width") || geometryDiffers("height"))
        flags |= Size;
    if (geometryDiffers("rotation"))
        flags |= Rotation;
    if (differs("style"))
        flags |= Style;
    if (differs("zIndex"))
        flags |= ZOrder;
    if (differs("groupId"))
        flags |= Group;
    if (differs("visible") || differs("locked"))
        flags |= VisibilityLock;
    // Whatever else differs is content: compare the rest of both records.
    QJsonObject restA = a, restB = b;
    // Without this removal each move or restyle would count as content too: x going from 10 to 20
    // gives Position alone, a changed name gives Content.
    for (const char *key : {"geometry", "style", "zIndex", "groupId", "visible", "locked"}) {
        restA.remove(QLatin1String(key));
        restB.remove(QLatin1String(key));
    }
    if (restA != restB || before.value(QLatin1String("type")) != after.value(QLatin1String("type")))
        flags |= Content;
    return flags;
}

} // namespace velmora
