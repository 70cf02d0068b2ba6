#pragma once

#include "core/graphics/plugin_definition.h"

#include <QJsonArray>

#include <vector>

namespace velmora {

// The built-in graphic types, in library order (basic first).
std::vector<PluginDefinition> builtinPluginDefinitions();

// Registers every built-in type (class, descriptor, schema, messages) through
// the registrar; answers the registered type names.
QStringList registerBuiltinPlugins(PluginRegistrar &registrar);

// The custom properties each type re-announces on a theme change, so panels
// and drawing pick up the new theme colours.
QStringList themeFollowingProperties(const QString &type);

// The types a factory knows, for plug-in authors and support: type, category,
// label, version and source ("builtin", or "server" for the rest), by type.
QJsonArray graphicTypeListing(const GraphicFactory &factory);

} // namespace velmora
