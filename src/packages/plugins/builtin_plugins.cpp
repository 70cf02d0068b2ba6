#include "packages/plugins/builtin_plugins.h"

#include "packages/plugins/basic/button/button_plugin.h"
#include "packages/plugins/basic/image/image_plugin.h"
#include "packages/plugins/basic/label/label_plugin.h"
#include "packages/plugins/basic/naive_button/naive_button_plugin.h"
#include "packages/plugins/basic/shape/shape_plugin.h"
#include "packages/plugins/basic/textbox/textbox_plugin.h"

namespace velmora {

std::vector<PluginDefinition> builtinPluginDefinitions()
{
    return {ButtonPlugin::definition(),  ImagePlugin::definition(),   LabelPlugin::definition(),
            NaiveButtonPlugin::definition(), ShapePlugin::definition(), TextboxPlugin::definition()};
}

QStringList registerBuiltinPlugins(PluginRegistrar &registrar)
{
    return registrar.registerBundledPlugins(builtinPluginDefinitions());
}

QStringList themeFollowingProperties(const QString &type)
{
    if (type == QLatin1String("label"))
        return {QStringLiteral("textColor"), QStringLiteral("unitFontColor")};
    if (type == QLatin1String("shape"))
        return {QStringLiteral("fillColor"), QStringLiteral("borderColor")};
    if (type == QLatin1String("button"))
        return {QStringLiteral("backgroundColor"), QStringLiteral("borderColor")};
    if (type == QLatin1String("textbox"))
        return {QStringLiteral("textColor"), QStringLiteral("backgroundColor"), QStringLiteral("borderColor")};
    return {};
}

} // namespace velmora
