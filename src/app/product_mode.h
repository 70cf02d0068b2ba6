#pragma once

#include <QString>
#include <QStringList>

namespace velmora {

enum class ProductMode { Full, Scada, Data };

// Build-time settings of the interface.
inline constexpr char PRODUCT_MODE[] = "full";
inline constexpr char PLUGIN_PRELOAD_CATEGORIES[] = "electric,mines,svg,instrument";
inline constexpr char PLUGIN_REGISTRY_URL[] = "/plugins";

// "scada" and "data" as named; anything else is the full product.
ProductMode productModeFromString(const QString &mode);
ProductMode configuredProductMode();
// PLUGIN_PRELOAD_CATEGORIES split at "," without empty parts.
QStringList pluginPreloadCategories(const QString &setting = QString::fromLatin1(PLUGIN_PRELOAD_CATEGORIES));

} // namespace velmora
