/*
 * Turns the build-time setting strings into a product mode and a category list.
 */
#include "app/product_mode.h"

namespace velmora {

ProductMode productModeFromString(const QString &mode)
{
    // The comparison is case-sensitive, so "SCADA" gives the full product.
    if (mode == QLatin1String("scada"))
        return ProductMode::Scada;
    if (mode == QLatin1String("data"))
        return ProductMode::Data;
    return ProductMode::Full;
}

ProductMode configuredProductMode()
{
    return productModeFromString(QString::fromLatin1(PRODUCT_MODE));
}

QStringList pluginPreloadCategories(const QString &setting)
{
    // Parts are not trimmed: "svg, mines" gives "svg" and " mines".
    return setting.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

} // namespace velmora
